#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

// The application's state objects, registered in a fixed order with factories and created
// the first time something looks one up by type. Teardown disposes and destroys the created
// ones in the reverse order of their creation, so a later object never outlives one it may
// have looked up.
class ProviderRegistry final
{
public:
    ProviderRegistry() = default;
    ProviderRegistry(const ProviderRegistry &) = delete;
    ProviderRegistry &operator=(const ProviderRegistry &) = delete;
    ~ProviderRegistry();

    template<class T>
    void add(std::function<std::unique_ptr<T>()> factory)
    {
        static_assert(std::is_base_of_v<QObject, T>);
        Entry entry{std::type_index(typeid(T)), [factory] { return std::unique_ptr<QObject>(factory()); },
                    [](QObject *object) {
                        if constexpr (requires(T & t) { t.dispose(); })
                            static_cast<T *>(object)->dispose();
                    },
                    nullptr};
        m_entries.push_back(std::move(entry));
    }

    template<class T>
    T &get()
    {
        return *static_cast<T *>(lookup(std::type_index(typeid(T))));
    }

    bool isCreated(std::type_index type) const;
    std::size_t size() const { return m_entries.size(); }

    void teardown();

private:
    struct Entry
    {
        std::type_index type;
        std::function<std::unique_ptr<QObject>()> factory;
        std::function<void(QObject *)> dispose;
        std::unique_ptr<QObject> instance;
    };

    QObject *lookup(std::type_index type);

    std::vector<Entry> m_entries;
    std::vector<std::size_t> m_creationOrder;
};
