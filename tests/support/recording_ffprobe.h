#pragma once

#include "base/platform/tool_search.h"
#include "engine/process/platform_paths.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

// Puts a script named ffprobe first and alone on PATH for the lifetime of the object: it
// notes each start and end (with the file, the last argument) in a log, waits the given
// delay (the slow delay for a file whose name holds "slow") and runs the real ffprobe with
// the same arguments; the real FFmpeg is linked beside it. The log's order is the order of
// events, so it shows which probes overlapped.
class RecordingFFprobe final
{
public:
    explicit RecordingFFprobe(double delaySeconds = 0, double slowDelaySeconds = 0)
        : m_savedPath(qgetenv("PATH"))
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (real.isEmpty() || sleep.isEmpty())
            qFatal("ffprobe and sleep are needed");
        QFile script(m_bin.filePath(platform::executableFileName(QStringLiteral("ffprobe"))));
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the recording ffprobe");
        const QString text = QStringLiteral("#!/bin/sh\n"
                                            "for last; do :; done\n"
                                            "printf 'start %s\\n' \"$last\" >> '%1'\n"
                                            "case \"$last\" in *slow*) '%2' %5;; *) '%2' %3;; esac\n"
                                            "'%4' \"$@\"\n"
                                            "status=$?\n"
                                            "printf 'end %s\\n' \"$last\" >> '%1'\n"
                                            "exit $status\n")
                                 .arg(log(), sleep, QString::number(delaySeconds), real,
                                      QString::number(slowDelaySeconds));
        script.write(text.toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // The real FFmpeg stays findable beside it, for the edits and conversions under test.
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (!ffmpeg.isEmpty())
            QFile::link(ffmpeg, m_bin.filePath(platform::executableFileName(QStringLiteral("ffmpeg"))));
        qputenv("PATH", m_bin.path().toUtf8());
        PlatformPaths::clearToolCache();
    }
    ~RecordingFFprobe()
    {
        qputenv("PATH", m_savedPath);
        PlatformPaths::clearToolCache();
    }
    Q_DISABLE_COPY_MOVE(RecordingFFprobe)

    // The files whose probe started, in the order they started.
    QStringList started() const { return filesOf(QStringLiteral("start ")); }
    QStringList ended() const { return filesOf(QStringLiteral("end ")); }
    // The most probes that ran at the same time.
    int mostAtOnce() const
    {
        int running = 0;
        int most = 0;
        for (const QString &line : lines()) {
            running += line.startsWith(QLatin1String("start ")) ? 1 : -1;
            most = std::max(most, running);
        }
        return most;
    }

private:
    QString log() const { return m_bin.filePath(QStringLiteral("probes.log")); }
    QStringList lines() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList filesOf(const QString &prefix) const
    {
        QStringList files;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                files << line.mid(prefix.size());
        }
        return files;
    }

    QTemporaryDir m_bin;
    QByteArray m_savedPath;
};
