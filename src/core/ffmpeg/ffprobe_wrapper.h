#pragma once

#include "models/media_info.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

class ProcessManager;

// Turns a media file into a MediaInfo by running ffprobe through a process runner.
// Failures are raised as FFprobeException.
class FFprobeWrapper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FFprobeWrapper)

public:
    static constexpr std::chrono::seconds kProbeTimeout{120};

    explicit FFprobeWrapper(ProcessManager &runner, QObject *parent = nullptr);

    // Locates ffprobe and keeps its path; raises "FFprobe not found" when there is none.
    QCoro::Task<> initialize();
    // Works before initialize too: without a kept path, ffprobe is located on each call.
    QCoro::Task<MediaInfo> probe(QString filePath);

    const std::optional<QString> &ffprobePath() const { return m_ffprobePath; }

    // The exact arguments of one probe.
    static QStringList probeArguments(const QString &filePath);

private:
    ProcessManager &m_runner;
    std::optional<QString> m_ffprobePath;
};
