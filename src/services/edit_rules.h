#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

struct MediaInfo;

// Whether an edit fits the files it is given, and whether what FFmpeg wrote is what was asked:
// the edit page asks before it offers an edit, and the edit service asks again before FFmpeg
// starts and after it ends, for the window and the command line alike. Reasons are Korean
// sentences a person acts on.
namespace editrules {

// A range outside the clip, or one that ends before it starts.
std::optional<QString> trimRefusal(const MediaInfo &input, std::chrono::microseconds start,
                                   std::chrono::microseconds end);
// Rotating, flipping and resizing need a picture; `cannot` says what cannot be done to the
// file, ending where "수 없습니다" follows ("회전할", "뒤집을").
std::optional<QString> videoRefusal(const MediaInfo &input, const QString &cannot);
// A picture size FFmpeg can make: each side from 2 to 16384 pixels. (A negative side would
// ask the scaler to derive it, which is not what "-640×1080" says.)
std::optional<QString> sizeRefusal(int width, int height);
// Files joined into one must carry the same kinds of streams: all with a picture or none,
// all with sound or none.
std::optional<QString> mergeKindsRefusal(const QList<MediaInfo> &inputs);
// Joined without re-encoding, they must also agree on codec, picture size, frame rate and
// the sound's codec, rate and channels: a player reads the whole file with the first
// file's settings. Names what differs and offers the re-encoding merge.
std::optional<QString> mergeCopyRefusal(const QList<MediaInfo> &inputs);

// What the output of an edit must be.
struct Expected
{
    std::chrono::microseconds length{0}; // zero: not checked
    std::chrono::microseconds shorter{0}; // how much shorter it may be
    std::chrono::microseconds longer{0}; // and how much longer
    bool video = false;
    bool audio = false;
};
// The usual slack: half a second or 5 %, whichever is larger, both ways.
Expected expectLength(std::chrono::microseconds length, bool video, bool audio);

// Why the written file is not what was asked, or nothing.
std::optional<QString> outputProblem(const MediaInfo &output, const Expected &expected);

// "1분 05.2초", "12.0초": a length as the reasons above say it.
QString spokenLength(std::chrono::microseconds length);

} // namespace editrules
