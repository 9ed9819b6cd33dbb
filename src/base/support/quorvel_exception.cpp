/*
 * Builds the text form of failures from the virtual className, so what(), toString() and
 * exceptionText agree for the project's own types.
 */
#include "base/support/quorvel_exception.h"

QuorvelException::QuorvelException(QString message, std::optional<QString> details)
    : m_message(std::move(message))
    , m_details(std::move(details))
{
}

QString QuorvelException::toString() const
{
    return className() + QStringLiteral(": ") + m_message;
}

const char *QuorvelException::what() const noexcept
{
    // Built on first use, since the virtual calls need the complete object, and kept in a member
    // so the returned pointer outlives this call.
    if (m_what.isEmpty())
        m_what = toString().toUtf8();
    return m_what.constData();
}

QString FileSystemException::toString() const
{
    QString text = QuorvelException::toString();
    // Without details the text is just the base form.
    if (details())
        text += QStringLiteral(", path = '") + *details() + QLatin1Char('\'');
    return text;
}

QString exceptionText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const QuorvelException *>(&error))
        return own->toString();
    return QString::fromUtf8(error.what());
}
