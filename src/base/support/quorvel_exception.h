#pragma once

#include <QString>

#include <exception>
#include <optional>

// Base of the system's typed failures. Each carries a message (and sometimes details) and
// has a text form of the class name, ": " and the message, which is what users and the
// debug log see.
class QuorvelException : public std::exception
{
public:
    explicit QuorvelException(QString message, std::optional<QString> details = std::nullopt);

    const QString &message() const { return m_message; }
    const std::optional<QString> &details() const { return m_details; }

    virtual QString className() const = 0;
    virtual QString toString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    std::optional<QString> m_details;
    mutable QByteArray m_what;
};

// A folder or file operation of the file system failed; details name the path.
class FileSystemException final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("FileSystemException"); }
    QString toString() const override;
};

// The text form of any failure that reaches a catch-all: ours give their own text form,
// others their what().
QString exceptionText(const std::exception &error);
