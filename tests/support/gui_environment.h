#pragma once

#include "base/platform/tool_search.h"
#include "engine/process/platform_paths.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// A home for a window test: its own data, settings and box folders, and a PATH that holds only
// the tools asked for (curl by default, so installers can download), so no real FFmpeg is found
// unless the test puts one there.
class GuiEnvironment final
{
public:
    explicit GuiEnvironment(const QStringList &tools = {QStringLiteral("curl")})
        : m_savedPath(qgetenv("PATH"))
        , m_savedAppData(qgetenv("APPDATA"))
        , m_savedCwd(QDir::currentPath())
    {
        for (const QString &tool : tools) {
            const QString real = QStandardPaths::findExecutable(tool);
            if (!real.isEmpty())
                QFile::link(real, m_bin.filePath(tool));
        }
        qputenv("PATH", m_bin.path().toUtf8());
        qputenv("APPDATA", m_home.filePath(QStringLiteral("appdata")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath(QStringLiteral("config")));
        QDir::setCurrent(m_home.path());
        platform::setProgramDirectoryOverride(m_home.path());
        PlatformPaths::clearToolCache();
    }
    ~GuiEnvironment()
    {
        platform::setProgramDirectoryOverride({});
        QDir::setCurrent(m_savedCwd);
        qputenv("PATH", m_savedPath);
        qputenv("APPDATA", m_savedAppData);
        PlatformPaths::clearToolCache();
    }
    Q_DISABLE_COPY_MOVE(GuiEnvironment)

    QString home(const QString &name = {}) const { return name.isEmpty() ? m_home.path() : m_home.filePath(name); }
    QString bin() const { return m_bin.path(); }
    QString toolsFolder() const { return m_home.filePath(QStringLiteral("appdata/QuorvelPro/tools")); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_bin;
    QByteArray m_savedPath;
    QByteArray m_savedAppData;
    QString m_savedCwd;
};
