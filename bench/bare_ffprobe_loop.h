#pragma once

#include "engine/ffmpeg/ffprobe_wrapper.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>

// What the benchmarks of probing compare against: FFprobe run on each file in turn, with the
// arguments the program uses, in seconds.
inline double timeBareLoop(const QString &ffprobe, const QStringList &files)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &file : files) {
        QProcess process;
        process.start(ffprobe, FFprobeWrapper::probeArguments(file));
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            std::fprintf(stderr, "warning: ffprobe failed on %s\n", qPrintable(file));
        process.readAllStandardOutput();
    }
    return double(timer.nsecsElapsed()) / 1e9;
}
