#pragma once

#include "models/enums.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class FFmpegWrapper;
class FFprobeWrapper;
class SettingsProvider;

// The settings page's questions about the FFmpeg in use, answered once here rather than by
// the page: why a chosen FFmpeg cannot be used, which hardware accelerators failed their trial
// on this machine, switching to another FFmpeg, and what its licence says.
class FFmpegSetupProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FFmpegSetupProvider)

public:
    FFmpegSetupProvider(SettingsProvider &settings, FFmpegWrapper &ffmpeg, FFprobeWrapper &ffprobe,
                        QObject *parent = nullptr);

    // Why the FFmpeg chosen in the settings is not used (the search's is); absent when it is
    // used or none is chosen.
    std::optional<QString> customFFmpegProblem() const;
    // Why an accelerator cannot be used on this machine, by accelerator; absent until the trial
    // has run.
    std::optional<QHash<HardwareAccel, QString>> acceleratorProblems() const;

    // Stores the FFmpeg to use (or none: the search's) and finds the tools again, so that every
    // later conversion runs it and the window's banner follows.
    QCoro::Task<> useFFmpeg(std::optional<QString> path);
    // The licence FFmpeg prints ("-L"), or why it cannot be shown, in words a person reads.
    struct Licence
    {
        std::optional<QString> text;
        QString problem;
    };
    QCoro::Task<Licence> licence();

Q_SIGNALS:
    void changed();
    // The FFmpeg in use changed.
    void toolsChanged();

private:
    SettingsProvider &m_settings;
    FFmpegWrapper &m_ffmpeg;
    FFprobeWrapper &m_ffprobe;
};
