#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct AudioSettings;
struct ConvertSettings;
struct VideoSettings;

// Turns one conversion's settings into FFmpeg's argument list (without the executable).
// Short-lived and fluent: every operation but build returns the builder. Paths are made
// absolute on the way in, so no file name can be read as an option or a protocol.
class FFmpegCommandBuilder final
{
public:
    FFmpegCommandBuilder &setInput(const QString &path);
    FFmpegCommandBuilder &setOutput(const QString &path);
    FFmpegCommandBuilder &setVideoCodec(const QString &encoder);
    FFmpegCommandBuilder &setCrf(int crf);
    FFmpegCommandBuilder &setVideoBitrate(qint64 bitsPerSecond);
    FFmpegCommandBuilder &setMaxBitrate(qint64 bitsPerSecond);
    FFmpegCommandBuilder &setBufferSize(qint64 bits);
    FFmpegCommandBuilder &setPreset(const QString &preset);
    FFmpegCommandBuilder &addScaleFilter(int width, int height);
    FFmpegCommandBuilder &enableFastStart();
    FFmpegCommandBuilder &setAudioCodec(const QString &encoder);
    FFmpegCommandBuilder &setAudioBitrate(qint64 bitsPerSecond);
    FFmpegCommandBuilder &setAudioChannels(int channels);
    FFmpegCommandBuilder &applyVideoSettings(const VideoSettings &settings);
    FFmpegCommandBuilder &applyAudioSettings(const AudioSettings &settings);
    FFmpegCommandBuilder &applyConvertSettings(const ConvertSettings &settings);
    // Quality by CRF under a rate ceiling, in the form the settings' encoder accepts; how a size
    // target without a bitrate of its own lands.
    FFmpegCommandBuilder &applySizeCap(const VideoSettings &settings, qint64 maxRate, qint64 bufferSize);
    // An average rate alone, in the form the settings' encoder accepts: how a size target is
    // aimed at in two passes, or on a second attempt.
    FFmpegCommandBuilder &applySizeRate(const VideoSettings &settings, qint64 rate);
    // Pass 1 (analysis only: no audio, nothing written) or 2 of a two-pass encode, the
    // statistics kept at `logPrefix`. Set after the video settings.
    FFmpegCommandBuilder &setPass(int pass, const QString &logPrefix);
    // GIF output: a palette computed for the whole clip (set before applyConvertSettings).
    FFmpegCommandBuilder &useGifPalette(bool palette);
    FFmpegCommandBuilder &enableProgress();
    // -n in place of -y. A conversion claims its output as a new, empty file before FFmpeg
    // starts, so FFmpeg must overwrite that claim; a command kept to be run later has claimed
    // nothing, and must refuse a file that appeared meanwhile rather than destroy it.
    FFmpegCommandBuilder &keepExistingOutput();

    QStringList build() const;

private:
    void applyGif(const VideoSettings &settings);

    QStringList m_inputOptions;
    QStringList m_inputs;
    QStringList m_filterOptions;
    // Last in the chain, after any scaling (a VA-API encoder's upload to the GPU).
    QStringList m_uploadFilters;
    QStringList m_videoOptions;
    QStringList m_audioOptions;
    QStringList m_subtitleOptions;
    QStringList m_outputOptions;
    std::optional<QString> m_output;
    QString m_videoEncoder;
    QStringList m_passOptions;
    bool m_analysisPass = false;
    QString m_frameTiming = QStringLiteral("cfr"); // how the output's muxer times frames
    bool m_progressEnabled = false;
    bool m_keepExistingOutput = false;
    bool m_gifPalette = false;
};

// A list as the debug lines show it: "[a, b, c]".
QString formatArgumentList(const QStringList &arguments);
