#pragma once

#include "base/platform/tool_search.h"
#include "engine/process/platform_paths.h"
#include "standin_tool.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// Puts a stand-in named like a tool (ffmpeg by default) first and alone on PATH for the
// lifetime of the object; it runs the commands of STANDIN_SCRIPT (see standin.cpp).
class FakeTool final
{
public:
    explicit FakeTool(const QString &script, const QString &tool = QStringLiteral("ffmpeg"))
        : m_savedPath(qgetenv("PATH"))
    {
        m_path = m_bin.filePath(platform::executableFileName(tool));
        if (!QFile::copy(standinPath(), m_path))
            qFatal("cannot copy the stand-in tool");
        // A fake FFmpeg keeps the real FFprobe beside it, which reads its outputs back.
        if (tool == QLatin1String("ffmpeg")) {
            const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
            if (!ffprobe.isEmpty())
                QFile::link(ffprobe, m_bin.filePath(platform::executableFileName(QStringLiteral("ffprobe"))));
        }
        setScript(script);
        qputenv("PATH", m_bin.path().toUtf8());
        PlatformPaths::clearToolCache();
    }
    ~FakeTool()
    {
        qputenv("PATH", m_savedPath);
        qunsetenv("STANDIN_SCRIPT");
        PlatformPaths::clearToolCache();
    }
    Q_DISABLE_COPY_MOVE(FakeTool)

    // A stand-in FFmpeg answers the encoder and decoder listings with a failure at once, unless
    // the script answers them itself, so a script that hangs does not hang the listing too.
    static void setScript(const QString &script)
    {
        QString full = script;
        if (!script.contains(QLatin1String("-encoders")))
            full.prepend(QStringLiteral("ifarg:-encoders:exit:1\n"));
        if (!script.contains(QLatin1String("-decoders")))
            full.prepend(QStringLiteral("ifarg:-decoders:exit:1\n"));
        qputenv("STANDIN_SCRIPT", full.toUtf8());
    }
    const QString &path() const { return m_path; }
    // A file beside the stand-in, for scripts that record what they were given.
    QString file(const QString &name) const { return m_bin.filePath(name); }

private:
    QTemporaryDir m_bin;
    QByteArray m_savedPath;
    QString m_path;
};

using FakeFFmpeg = FakeTool;

// Hides every tool the search could find (system path, data folder, program folder, working
// folder) for the lifetime of the object.
class NoTools final
{
public:
    NoTools()
        : m_savedPath(qgetenv("PATH"))
        , m_savedAppData(qgetenv("APPDATA"))
        , m_savedCwd(QDir::currentPath())
    {
        qputenv("PATH", m_empty.path().toUtf8());
        qputenv("APPDATA", m_empty.path().toUtf8());
        QDir::setCurrent(m_empty.path());
        platform::setProgramDirectoryOverride(m_empty.path());
        PlatformPaths::clearToolCache();
    }
    ~NoTools()
    {
        platform::setProgramDirectoryOverride({});
        QDir::setCurrent(m_savedCwd);
        qputenv("PATH", m_savedPath);
        qputenv("APPDATA", m_savedAppData);
        PlatformPaths::clearToolCache();
    }
    Q_DISABLE_COPY_MOVE(NoTools)

private:
    QTemporaryDir m_empty;
    QByteArray m_savedPath;
    QByteArray m_savedAppData;
    QString m_savedCwd;
};
