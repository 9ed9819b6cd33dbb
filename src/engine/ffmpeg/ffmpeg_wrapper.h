#pragma once

#include "engine/ffmpeg/convert_run.h"
#include "engine/process/process_types.h"
#include "models/media_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>
#include <optional>

class ConvertTask;
struct ConvertSettings;
class FFprobeWrapper;
class HardwareAccelerationDetector;
class ProcessManager;

struct FFmpegVersion
{
    QString version;
    QString toString() const { return QStringLiteral("FFmpeg ") + version; }
};

// Runs conversion tasks through FFmpeg: checks the tool and the input, builds the arguments,
// streams FFmpeg's output through a progress parser into the task and to the listener, and
// decides the outcome from the exit and the output file.
class FFmpegWrapper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FFmpegWrapper)

public:
    static constexpr std::chrono::seconds kVersionTimeout{10};
    // How long FFmpeg may linger after a fatal error before it is ended by force.
    static constexpr std::chrono::seconds kHangGrace{10};
    // An output may differ from the input's length by this much, or by 5 % if that is more.
    static constexpr std::chrono::milliseconds kDurationTolerance{1000};

    explicit FFmpegWrapper(QObject *parent = nullptr);
    ~FFmpegWrapper() override;

    // Locates FFmpeg, reads its version, detects hardware encoders, initialises the private
    // FFprobe wrapper. Throws FFmpegException or FFprobeException.
    QCoro::Task<> initialize();
    QCoro::Task<FFmpegVersion> getVersion();

    // The stream of one conversion; the task is updated in place as it runs.
    std::unique_ptr<ConvertRun> convert(std::shared_ptr<ConvertTask> task);
    QCoro::Task<bool> cancel(QString taskId);
    QCoro::Task<> cancelAll();
    QCoro::Task<> dispose();

    // Mebibytes: (audio + video bit/s) × whole seconds ÷ 8 MiB.
    static double estimateFileSize(std::chrono::microseconds duration, qint64 audioBitrate, qint64 videoBitrate);
    // The argument list of a task's first attempt in one run: the builder's, plus the ceiling
    // that makes a size target land.
    static QStringList buildArguments(const ConvertTask &task);
    // A size-target result off by more than this is encoded once more, aimed better.
    static constexpr double kSizeRetryDeviation = 0.05;
    // A final result off by more than this says so on the task.
    static constexpr double kSizeReportDeviation = 0.10;
    // The same first attempt as a command to be run later and elsewhere: without the progress
    // report, and refusing an output file that exists by then.
    static QStringList standaloneArguments(const ConvertTask &task);
    // Whether the arguments for these settings read the input's duration (a GIF's palette, a
    // size target's ceiling); otherwise they follow from the input's path alone.
    static bool argumentsReadDuration(const ConvertSettings &settings);

    // The encoders a conversion of these settings runs with: a hardware video encoder that
    // failed its trial on this machine gives way to the software encoder of the same codec
    // (`fallbackNote` says so), and an encoder this FFmpeg cannot run refuses the recipe.
    struct SettledEncoders
    {
        ConvertSettings settings;
        std::optional<QString> fallbackNote;
        std::optional<QString> refusal;
    };
    QCoro::Task<SettledEncoders> settleEncoders(ConvertSettings settings);

    const std::optional<QString> &ffmpegPath() const { return m_ffmpegPath; }
    ProcessManager &processManager() { return *m_processManager; }
    HardwareAccelerationDetector &hardwareDetector() { return *m_hardwareDetector; }

    // What is wrong with a finished conversion's output, read back with FFprobe: missing
    // streams, or a length far from the input's. Nothing when it is sound.
    static std::optional<QString> outputProblem(const ConvertTask &task, const MediaInfo &output);

    // What FFmpeg says it wrote: the stream kinds listed under "Output #0" and the last
    // out_time of its progress blocks.
    struct OutputReport
    {
        bool inOutput = false;
        bool video = false;
        bool audio = false;
        std::optional<std::chrono::microseconds> lastOutTime;

        void read(const ProcessLine &line);
        // Nothing when FFmpeg did not say enough (a stand-in, an unusual build).
        std::optional<MediaInfo> asMediaInfo() const;
    };

private:
    // How one FFmpeg run of a conversion ended.
    struct PassOutcome
    {
        enum class End { completed, cancelled, failed, notStarted, listenerGone };
        End end = End::failed;
        QString stderrText;
        OutputReport report;
        bool stuck = false;
        std::optional<QString> streamError;
    };

    QCoro::Task<> runConversion(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task);
    // Runs pass `index` of `count`, delivering its progress as that share of the whole.
    QCoro::Task<PassOutcome> runPass(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task, QString executable,
                                     QStringList arguments, int index, int count);
    static void removePartialOutput(ConvertTask &task);
    QCoro::Task<std::optional<QString>> unusableEncoder(ConvertSettings settings);
    QCoro::Task<std::optional<QString>> checkOutput(ConvertTask &task, QString written, QString stderrText,
                                                    OutputReport report);
    void watchForHang(const QString &taskId);
    static bool isFatalLine(const QString &line);
    QCoro::Task<std::optional<QString>> locateFFmpeg();

    ProcessManager *m_processManager;
    ProcessManager *m_probeRunner;
    FFprobeWrapper *m_ffprobe;
    HardwareAccelerationDetector *m_hardwareDetector;
    std::optional<QString> m_ffmpegPath;
    QSet<QString> m_userCancels;
    QSet<QString> m_starting; // runs between their start and their FFmpeg's launch
};
