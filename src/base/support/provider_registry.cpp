/*
 * Creates registered objects on first lookup and records their indexes, which teardown then walks
 * backwards. Both lookups scan the entries in order, so the first registration of a type is the
 * one found.
 */
#include "base/support/provider_registry.h"

ProviderRegistry::~ProviderRegistry()
{
    teardown();
}

QObject *ProviderRegistry::lookup(std::type_index type)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        if (entry.type != type)
            continue;
        if (!entry.instance) {
            entry.instance = entry.factory();
            // Recorded only after the factory returns, so objects it looked up itself come earlier
            // in the order and are destroyed later.
            m_creationOrder.push_back(i);
        }
        return entry.instance.get();
    }
    throw std::logic_error(std::string("state object not registered: ") + type.name());
}

bool ProviderRegistry::isCreated(std::type_index type) const
{
    for (const Entry &entry : m_entries) {
        if (entry.type == type)
            return entry.instance != nullptr;
    }
    return false;
}

void ProviderRegistry::teardown()
{
    // Leaves the list empty, so the destructor's call after an explicit teardown does nothing.
    while (!m_creationOrder.empty()) {
        Entry &entry = m_entries[m_creationOrder.back()];
        m_creationOrder.pop_back();
        entry.dispose(entry.instance.get());
        entry.instance.reset();
    }
}
