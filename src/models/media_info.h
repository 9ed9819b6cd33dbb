#pragma once

#include "models/media_streams.h"

#include <QList>

#include <utility>

// Tags in the order FFprobe wrote them.
using MetadataTags = QList<std::pair<QString, QString>>;

// What is known about one input file after probing it. Built once from FFprobe's JSON and
// never changed.
struct MediaInfo
{
    QString filePath;
    QString fileName;
    qint64 fileSize = 0;
    std::chrono::microseconds duration{0};
    qint64 bitrate = 0;
    QString formatName;
    QString formatLongName;
    std::optional<VideoStreamInfo> video; // the first video stream
    QList<AudioStreamInfo> audioStreams;
    QList<SubtitleStreamInfo> subtitleStreams;
    MetadataTags metadata;
    std::optional<qint64> probeScore;
    QList<ChapterInfo> chapters;

    // Throws JsonTypeError when a value has the wrong type; nothing partial is returned.
    static MediaInfo fromFFprobeJson(const nlohmann::ordered_json &json, const QString &filePath);

    bool hasAudio() const { return !audioStreams.isEmpty(); }
    // "03:07", or "01:02:03" with hours; fractions of a second are dropped.
    QString durationString() const;
    QString toString() const;
    nlohmann::ordered_json toJson() const;
};
