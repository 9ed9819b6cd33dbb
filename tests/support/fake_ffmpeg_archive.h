#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A tiny FFmpeg build archive for the installer: pkg/bin/ffmpeg and pkg/bin/ffprobe as shell
// scripts that print a version (or, with `working`, hand everything to the system's real
// tools, so that what is installed probes and converts), packed as tar.xz with the system's
// tar. Returns the archive's path, empty when tar failed.
inline QString makeFakeFFmpegArchive(const QString &folder, const QString &name = QStringLiteral("ffmpeg.tar.xz"),
                                     bool working = false)
{
    const QDir root(folder);
    root.mkpath(QStringLiteral("pkg/bin"));
    for (const char *tool : {"ffmpeg", "ffprobe"}) {
        QFile script(root.filePath(QStringLiteral("pkg/bin/") + QLatin1String(tool)));
        if (!script.open(QIODevice::WriteOnly))
            return {};
        const QString real = QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/usr/bin")});
        if (working)
            script.write("#!/bin/sh\nexec '" + real.toUtf8() + "' \"$@\"\n");
        else
            script.write(QByteArray("#!/bin/sh\necho \"") + tool + " version 9.9-fake\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    QProcess tar;
    tar.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")); // tar runs xz
    tar.setProcessEnvironment(env);
    // The test may have narrowed PATH to the tools under test.
    QString program = QStandardPaths::findExecutable(QStringLiteral("tar"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("tar"),
                                                 {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    tar.start(program, {QStringLiteral("cJf"), root.filePath(name), QStringLiteral("pkg")});
    if (!tar.waitForFinished(60000) || tar.exitCode() != 0)
        return {};
    return root.filePath(name);
}
