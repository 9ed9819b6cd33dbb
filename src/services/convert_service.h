#pragma once

#include "base/support/quorvel_exception.h"
#include "engine/ffmpeg/convert_run.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <memory>

class FFmpegWrapper;
class FFprobeWrapper;

class ConvertServiceException final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("ConvertServiceException"); }
};

// Creates conversion tasks after checking and probing their input, runs them through the
// FFmpeg wrapper, and cancels, removes and clears them.
class ConvertService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertService)

public:
    ConvertService(FFmpegWrapper &ffmpeg, FFprobeWrapper &ffprobe, QObject *parent = nullptr);

    QCoro::Task<std::shared_ptr<ConvertTask>> createTask(QString inputPath, QString outputPath,
                                                         ConvertSettings settings);
    std::unique_ptr<ConvertRun> convertFile(std::shared_ptr<ConvertTask> task);
    QCoro::Task<bool> cancelTask(QString taskId);
    QCoro::Task<> cancelAllTasks();
    void removeTask(const QString &taskId);
    void clearCompletedTasks();
    // Mebibytes the recipe writes for an input of that length: only the streams the container
    // takes and the input has (when the input is known), a size target as the target itself,
    // a copied stream at its own rate, a lossless sound at the rate of its samples, and a CRF
    // rate scaled to the picture's size.
    double estimateOutputSize(std::chrono::microseconds duration, const ConvertSettings &settings,
                              const MediaInfo *input = nullptr) const;
    QCoro::Task<> dispose();

    const QHash<QString, std::shared_ptr<ConvertTask>> &tasks() const { return m_tasks; }

    // Bit/s a CRF is assumed to make for a 1080p picture, for size estimates: 8 Mbit/s at CRF 18
    // and below, falling by a tenth per step to 0.8 Mbit/s at CRF 27 and above.
    static qint64 estimateBitrateFromCrf(int crf);

private:
    QCoro::Task<> runConvertFile(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task);

    FFmpegWrapper &m_ffmpeg;
    FFprobeWrapper &m_ffprobe;
    QHash<QString, std::shared_ptr<ConvertTask>> m_tasks;
};
