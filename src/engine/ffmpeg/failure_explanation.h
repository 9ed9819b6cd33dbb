#pragma once

#include <QString>

#include <optional>

// The common ways an FFmpeg run fails, told in words a person understands, with what to do
// next. FFmpeg's own lines stay below it for whoever wants the detail.
struct FailureExplanation
{
    enum class Kind {
        permissionDenied,
        noSpace,
        fileNotFound,
        invalidData,
        unsupportedCodec,
        outOfMemory,
        outputExists
    };

    Kind kind;
    QString summary; // "디스크 공간이 부족합니다."
    QString advice; // what to do about it

    // The first known cause in a run's standard error, by the order of how sure the phrase is:
    // a full disk reads before the generic write error it causes.
    static std::optional<FailureExplanation> explain(const QString &stderrText);

    // "summary advice", then FFmpeg's account (FFmpegErrorParser::describeFailure) on the
    // following lines; a general Korean line over FFmpeg's account when no cause is known.
    static QString describe(const QString &stderrText, const QString &fallback);

    QString line() const { return summary + QLatin1Char(' ') + advice; }
};
