#pragma once

#include "models/enums.h"

#include <QStringList>

#include <chrono>

// The FFmpeg argument lists of the edit operations. Paths are passed as given; callers hand
// in absolute paths.
namespace editargs {

// hours:minutes:seconds.milliseconds with two-digit fields, fractions of a millisecond dropped.
QString formatTimestamp(std::chrono::microseconds time);
QString setptsFilter(double speed); // "setpts=0.5000*PTS"
QString atempoChain(double speed); // "atempo=2.0,atempo=1.5"
// One line per input, quotes escaped the way the concat demuxer reads them.
QString concatList(const QStringList &absolutePaths);

QStringList trim(const QString &in, const QString &out, std::chrono::microseconds start, std::chrono::microseconds end,
                 TrimMode mode);
QStringList merge(const QString &listFile, const QString &out);
// Joins inputs that differ in size, frame rate or sound: each picture is fitted into the
// first one's frame (kept in proportion, padded) at its frame rate, each sound made stereo at
// 48 kHz, and the whole encoded once. `video` and `audio` say which kinds all inputs carry.
struct MergeFrame
{
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    bool video = false;
    bool audio = false;
};
QStringList mergeReencoded(const QStringList &inputs, const QString &out, const MergeFrame &frame);
QStringList changeSpeed(const QString &in, const QString &out, double speed);
QStringList resize(const QString &in, const QString &out, int width, int height, bool maintainAspectRatio);
QStringList rotate(const QString &in, const QString &out, RotateAngle angle);
QStringList flip(const QString &in, const QString &out, FlipDirection direction);

// An edit's list as it runs: FFmpeg also reports its progress on standard output twice a
// second ("-progress pipe:1 -stats_period 0.5" after "-hide_banner").
QStringList withProgress(QStringList arguments);

} // namespace editargs
