#include "services/edit_service.h"

#include "base/platform/child_process.h"
#include "base/platform/input_file.h"
#include "base/platform/same_file.h"
#include "base/platform/tool_argument.h"
#include "base/support/debug_log.h"
#include "engine/ffmpeg/failure_explanation.h"
#include "engine/ffmpeg/ffmpeg_error_parser.h"
#include "engine/ffmpeg/ffmpeg_progress_parser.h"
#include "engine/ffmpeg/ffmpeg_wrapper.h"
#include "engine/ffmpeg/ffprobe_exception.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/ffmpeg/keyframe_reader.h"
#include "engine/process/platform_paths.h"
#include "engine/process/process_line_stream.h"
#include "engine/process/process_manager.h"
#include "models/media_info.h"
#include "services/edit_arguments.h"
#include "services/edit_rules.h"
#include "services/failure_text.h"
#include "services/output_path.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>

#include <cmath>
#include <vector>

using std::chrono::microseconds;

namespace {

const QString kCancelled = QStringLiteral("Cancelled");

// Ends an edit early without a failure of its own: it was cancelled before FFmpeg started,
// or the service went away while FFmpeg ran.
struct Stopped
{
};

// Ends an edit before FFmpeg starts because it cannot do what was asked with these files.
struct Refused
{
    QString reason;
};

void writeListFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EditServiceException(QStringLiteral("Cannot write the merge list: ") + path);
}

// Qt cannot represent a file name whose bytes are not UTF-8: such a name reaches us with
// replacement characters and can never be opened, so "not found" would mislead.
QString missingInput(const QString &path)
{
    if (path.contains(QChar::ReplacementCharacter))
        return QStringLiteral("The file name is not valid UTF-8: ") + path;
    return inputFileProblem(path).value_or(QStringLiteral("Input file not found: ") + path);
}

// The status line FFmpeg redraws twice a second; a long edit prints thousands of them and
// the failure text never needs one.
bool isStatusLine(const QString &line)
{
    return line.startsWith(QLatin1String("frame=")) || line.startsWith(QLatin1String("size="));
}

} // namespace

EditTask EditTask::create(QString outputPath)
{
    return EditTask{
        QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(outputPath), false, false, {}, false, {}};
}

nlohmann::ordered_json EditTask::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["output_path"] = outputPath.toStdString();
    json["succeeded"] = succeeded;
    json["error"] = error ? nlohmann::ordered_json(error->toStdString()) : nlohmann::ordered_json(nullptr);
    return json;
}

EditService::EditService(FFmpegWrapper &ffmpeg, QObject *parent)
    : QObject(parent)
    , m_ffmpeg(ffmpeg)
    , m_processManager(new ProcessManager(this))
    , m_ffprobe(new FFprobeWrapper(*m_processManager, this))
    , m_keyframes(new KeyframeReader(this))
{
}

EditService::TaskPtr EditService::registerTask(const QString &outputPath)
{
    auto task = std::make_shared<EditTask>(EditTask::create(outputPath));
    m_tasks.insert(task->id, task);
    announce(task);
    return task;
}

void EditService::announce(const TaskPtr &task)
{
    if (!m_closed)
        Q_EMIT taskUpdated(task);
}

QCoro::Task<MediaInfo> EditService::probe(QString path)
{
    co_return co_await m_ffprobe->probe(path);
}

QCoro::Task<LosslessCut> EditService::losslessCut(QString path, microseconds start, microseconds end, QString key)
{
    // A newer read under the key, or a cancel, moves the key's count on: this one then stops
    // wherever it is, also between its steps, where there is no FFprobe to kill.
    m_keyframes->cancel(key);
    const quint64 turn = ++m_cutTurns[key];
    QPointer guard(this);
    const auto superseded = [&guard, &key, turn] { return !guard || guard->m_cutTurns.value(key) != turn; };
    const MediaInfo info = co_await m_ffprobe->probe(path);
    if (superseded())
        throw FFprobeException(kCancelled);
    // A range the trim would refuse has no cut to describe.
    if (const auto refusal = editrules::trimRefusal(info, start, end))
        throw EditServiceException(*refusal);
    std::optional<KeyframesNear> keyframes;
    if (info.video) {
        const auto ffprobe = co_await PlatformPaths::getFFprobePath();
        if (superseded())
            throw FFprobeException(kCancelled);
        if (!ffprobe)
            throw FFprobeException(QStringLiteral("FFprobe not found"));
        keyframes = co_await m_keyframes->near(*ffprobe, toolPathArgument(path), start, key);
        if (superseded())
            throw FFprobeException(kCancelled);
    }
    co_return LosslessCut::of(info, keyframes, start, end);
}

void EditService::cancelLosslessCut(const QString &key)
{
    ++m_cutTurns[key];
    m_keyframes->cancel(key);
}

QCoro::Task<std::optional<QString>> EditService::outputProblem(QString output, editrules::Expected expected)
{
    try {
        const MediaInfo written = co_await m_ffprobe->probe(output);
        co_return editrules::outputProblem(written, expected);
    } catch (const std::exception &failure) {
        co_return QStringLiteral("결과 파일을 읽을 수 없습니다.\n") + failureText(failure);
    }
}

QCoro::Task<EditService::TaskPtr> EditService::runEdit(Plan plan)
{
    TaskPtr task = registerTask(plan.outputPath);
    QPointer guard(this);
    QString reserved; // the output this edit has claimed, once it has
    bool ffmpegStarted = false;
    QString listFile;
    try {
        const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
        if (!guard)
            throw Stopped{};
        if (!ffmpeg)
            throw EditServiceException(QStringLiteral("FFmpeg not found"));
        for (const QString &input : plan.inputs) {
            if (!QFileInfo(input).isFile())
                throw EditServiceException(missingInput(input));
            // FFmpeg would read and overwrite the same file at once, destroying the input.
            if (isSameFile(input, plan.outputPath))
                throw EditServiceException(QStringLiteral("Output file is the same as an input file"));
        }
        // Every input is read first: a file FFprobe cannot read, FFmpeg cannot either, and the
        // edit's checks, its progress and the judgement of its output all need the lengths.
        // The inputs of a merge are probed side by side and judged in their order.
        std::vector<QCoro::Task<MediaInfo>> probes;
        probes.reserve(size_t(plan.inputs.size()));
        for (const QString &input : plan.inputs)
            probes.push_back(m_ffprobe->probe(input));
        QList<MediaInfo> infos;
        for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
            const QString &input = plan.inputs[i];
            try {
                infos << co_await probes[size_t(i)];
            } catch (const std::exception &failure) {
                if (!guard)
                    throw Stopped{};
                throw Refused{QFileInfo(input).fileName() + QStringLiteral(": ") + failureText(failure)};
            }
            if (!guard)
                throw Stopped{};
        }
        if (plan.refusal) {
            if (const auto refusal = plan.refusal(infos))
                throw Refused{*refusal};
        }
        const editrules::Expected expected = plan.expected(infos);
        const std::optional<microseconds> length = expected.length > microseconds{0} ? std::optional(expected.length)
                                                                                     : std::nullopt;

        // Claimed as a new file of our own: another edit started in the same millisecond, or
        // a file that is already there, makes this one take the next free name, so FFmpeg's
        // "-y" only ever overwrites the empty file made here.
        reserved = reserveOutputPath(plan.outputPath);
        task->outputPath = reserved;
        if (plan.viaConcatList) {
            const QString tempFolder = co_await PlatformPaths::getTempDirectory();
            if (!guard)
                throw Stopped{};
            listFile = QDir(tempFolder).filePath(task->id + QStringLiteral("_concat.txt"));
            writeListFile(listFile, editargs::concatList(plan.inputs));
        }
        if (m_cancelling.contains(task->id))
            throw Stopped{};

        const QStringList args = editargs::withProgress(plan.arguments(listFile, reserved, infos));
        debugLog("EditService", QStringLiteral("ffmpeg ") + args.join(QLatin1Char(' ')));
        FFmpegProgressParser parser(task->id, length.value_or(microseconds{0}));
        if (length)
            task->progress = 0.0;
        auto lines = m_processManager->runWithStream(*ffmpeg, args, task->id);
        QString stderrText;
        std::optional<QString> streamError;
        // An undecodable line (a Latin-1 title tag, say) arrives with replacement characters
        // and decides nothing: the exit status does.
        connect(lines.get(), &ProcessLineStream::errorOccurred, lines.get(), [&streamError](const QString &message) {
            if (!streamError)
                streamError = message;
        });
        connect(lines.get(), &ProcessLineStream::lineReceived, lines.get(), [&, task](const ProcessLine &line) {
            if (line.type == LineType::Stderr) {
                if (!isStatusLine(line.text))
                    stderrText += line.text + QLatin1Char('\n');
                return;
            }
            const auto event = parser.parseProgressLine(line.text);
            if (!event || !length)
                return;
            task->progress = event->progress;
            if (guard)
                Q_EMIT guard->taskProgressed(task);
        });
        lines->start();
        ffmpegStarted = true;
        co_await qCoro(lines.get(), &ProcessLineStream::finished);
        if (!guard)
            throw Stopped{}; // FFmpeg went with the service's runner
        const auto entry = m_processManager->getProcess(task->id);
        if (!entry) {
            // No record means FFmpeg never ran: the start failure is the outcome.
            ffmpegStarted = false;
            task->error = streamError.value_or(QStringLiteral("FFmpeg could not be started"));
        } else if (entry->state == ProcessState::completed) {
            // The file was made empty above; FFmpeg writing nothing into it is no success, and
            // neither is a file that is not what was asked (a range past the end, a merge of
            // files that do not fit together): it is read back and judged.
            if (QFileInfo(reserved).size() == 0) {
                task->error = FailureExplanation::describe(stderrText, QStringLiteral("Output file was not created"));
            } else if (const auto problem = co_await outputProblem(reserved, expected)) {
                if (!guard)
                    throw Stopped{};
                task->error = *problem;
            } else {
                task->succeeded = true;
            }
        } else if (entry->state == ProcessState::cancelled) {
            task->error = kCancelled;
            task->cancelled = true;
        } else {
            task->error = FailureExplanation::describe(stderrText, QStringLiteral("Edit failed"));
        }
    } catch (const Stopped &) {
        task->error = kCancelled;
        task->cancelled = true;
    } catch (const Refused &refusal) {
        task->error = refusal.reason;
    } catch (const std::exception &failure) {
        task->error = failureText(failure);
    }
    if (!listFile.isEmpty())
        QFile::remove(listFile);
    // A failed or cancelled edit leaves nothing behind, and only ever removes its own file:
    // the one it claimed, which FFmpeg may have half written.
    if (!task->succeeded && !reserved.isEmpty()) {
        if (ffmpegStarted)
            QFile::remove(reserved);
        else
            releaseOutputPath(reserved);
    }
    if (task->succeeded && task->progress)
        task->progress = 1.0;
    task->finished = true;
    debugLog(
        "EditService",
        QStringLiteral("%1 -> %2: %3")
            .arg(task->id, task->outputPath, task->succeeded ? QStringLiteral("ok") : task->error.value_or(QString())));
    if (guard) {
        m_cancelling.remove(task->id);
        announce(task);
    }
    co_return task;
}

namespace {
using Infos = QList<MediaInfo>;

// The usual output: as long as the one input, with the streams it has.
editrules::Expected sameAsInput(const Infos &inputs)
{
    const MediaInfo &input = inputs.first();
    return editrules::expectLength(input.duration, input.video.has_value(), input.hasAudio());
}

// The length of the part of a stream that a cut keeps.
microseconds keptLength(const MediaInfo &input, microseconds start, microseconds end)
{
    return (input.duration > microseconds{0} ? std::min(end, input.duration) : end) - start;
}
} // namespace

QCoro::Task<EditService::TaskPtr> EditService::trim(QString inputPath, QString outputPath, microseconds startTime,
                                                    microseconds endTime, TrimMode mode)
{
    Plan plan;
    plan.inputs = {toolPathArgument(inputPath)};
    plan.outputPath = toolPathArgument(outputPath);
    plan.arguments = [in = plan.inputs.first(), startTime, endTime, mode](const QString &, const QString &out,
                                                                          const Infos &) {
        return editargs::trim(in, out, startTime, endTime, mode);
    };
    plan.refusal = [startTime, endTime](const Infos &inputs) {
        return editrules::trimRefusal(inputs.first(), startTime, endTime);
    };
    plan.expected = [startTime, endTime, mode](const Infos &inputs) {
        const MediaInfo &input = inputs.first();
        editrules::Expected expected = editrules::expectLength(keptLength(input, startTime, endTime),
                                                               input.video.has_value(), input.hasAudio());
        // A cut without re-encoding starts at the keyframe at or before the start, which may
        // lie as far back as the beginning of the file.
        if (mode == TrimMode::lossless)
            expected.longer += startTime;
        return expected;
    };
    return runEdit(std::move(plan));
}

QCoro::Task<EditService::TaskPtr> EditService::merge(QStringList inputPaths, QString outputPath, MergeMode mode)
{
    if (inputPaths.size() < 2)
        throw EditServiceException(QStringLiteral("At least 2 files required for merge"));
    Plan plan;
    for (const QString &path : inputPaths) {
        // The list file has one name per line and no way to write a line break inside one.
        if (mode == MergeMode::copy && (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))))
            throw EditServiceException(QStringLiteral("A file name with a line break cannot be merged: ") + path);
        // Absolute in the list too: FFmpeg reads the list's names relative to the list's
        // folder, and a name such as "concat:a|b" as a protocol.
        plan.inputs << toolPathArgument(path);
    }
    plan.outputPath = toolPathArgument(outputPath);
    if (mode == MergeMode::copy) {
        plan.viaConcatList = true;
        plan.arguments = [](const QString &listFile, const QString &out, const Infos &) {
            return editargs::merge(listFile, out);
        };
        plan.refusal = [](const Infos &inputs) { return editrules::mergeCopyRefusal(inputs); };
    } else {
        plan.arguments = [inputs = plan.inputs](const QString &, const QString &out, const Infos &infos) {
            const MediaInfo &first = infos.first();
            editargs::MergeFrame frame;
            frame.video = first.video.has_value();
            frame.audio = first.hasAudio();
            if (first.video) {
                frame.width = first.video->width;
                frame.height = first.video->height;
                frame.frameRate = first.video->frameRate;
            }
            return editargs::mergeReencoded(inputs, out, frame);
        };
        plan.refusal = [](const Infos &inputs) { return editrules::mergeKindsRefusal(inputs); };
    }
    plan.expected = [](const Infos &inputs) {
        microseconds total{0};
        for (const MediaInfo &input : inputs)
            total += input.duration;
        editrules::Expected expected = editrules::expectLength(total, inputs.first().video.has_value(),
                                                               inputs.first().hasAudio());
        // Each joint may add or lose a frame or an audio packet.
        const microseconds perJoint{100'000 * inputs.size()};
        expected.shorter += perJoint;
        expected.longer += perJoint;
        return expected;
    };
    // Awaited inside, so that a refusal above fails the returned task instead of escaping from
    // the call itself, where a caller that only awaits would never catch it. (The edit is a
    // named local: GCC 12 mishandles temporaries inside a co_await expression.)
    auto edit = runEdit(std::move(plan));
    TaskPtr task = co_await edit;
    co_return task;
}

QCoro::Task<EditService::TaskPtr> EditService::changeSpeed(QString inputPath, QString outputPath, double speed)
{
    if (!std::isfinite(speed) || speed < 0.25 || speed > 4.0)
        throw EditServiceException(QStringLiteral("Speed must be between 0.25 and 4.0"));
    Plan plan;
    plan.inputs = {toolPathArgument(inputPath)};
    plan.outputPath = toolPathArgument(outputPath);
    plan.arguments = [in = plan.inputs.first(), speed](const QString &, const QString &out, const Infos &) {
        return editargs::changeSpeed(in, out, speed);
    };
    // FFmpeg counts progress in output time, which the speed stretches or shrinks.
    plan.expected = [speed](const Infos &inputs) {
        const MediaInfo &input = inputs.first();
        return editrules::expectLength(microseconds{std::llround(double(input.duration.count()) / speed)},
                                       input.video.has_value(), input.hasAudio());
    };
    // Awaited inside for the same reasons as in merge.
    auto edit = runEdit(std::move(plan));
    TaskPtr task = co_await edit;
    co_return task;
}

QCoro::Task<EditService::TaskPtr> EditService::resize(QString inputPath, QString outputPath, int width, int height,
                                                      bool maintainAspectRatio)
{
    Plan plan;
    plan.inputs = {toolPathArgument(inputPath)};
    plan.outputPath = toolPathArgument(outputPath);
    plan.arguments = [in = plan.inputs.first(), width, height, maintainAspectRatio](const QString &, const QString &out,
                                                                                    const Infos &) {
        return editargs::resize(in, out, width, height, maintainAspectRatio);
    };
    plan.refusal = [width, height](const Infos &inputs) {
        if (const auto size = editrules::sizeRefusal(width, height))
            return size;
        return editrules::videoRefusal(inputs.first(), QStringLiteral("해상도를 바꿀"));
    };
    plan.expected = sameAsInput;
    return runEdit(std::move(plan));
}

QCoro::Task<EditService::TaskPtr> EditService::rotate(QString inputPath, QString outputPath, RotateAngle angle)
{
    Plan plan;
    plan.inputs = {toolPathArgument(inputPath)};
    plan.outputPath = toolPathArgument(outputPath);
    plan.arguments = [in = plan.inputs.first(), angle](const QString &, const QString &out, const Infos &) {
        return editargs::rotate(in, out, angle);
    };
    plan.refusal = [](const Infos &inputs) {
        return editrules::videoRefusal(inputs.first(), QStringLiteral("회전할"));
    };
    plan.expected = sameAsInput;
    return runEdit(std::move(plan));
}

QCoro::Task<EditService::TaskPtr> EditService::flip(QString inputPath, QString outputPath, FlipDirection direction)
{
    Plan plan;
    plan.inputs = {toolPathArgument(inputPath)};
    plan.outputPath = toolPathArgument(outputPath);
    plan.arguments = [in = plan.inputs.first(), direction](const QString &, const QString &out, const Infos &) {
        return editargs::flip(in, out, direction);
    };
    plan.refusal = [](const Infos &inputs) {
        return editrules::videoRefusal(inputs.first(), QStringLiteral("뒤집을"));
    };
    plan.expected = sameAsInput;
    return runEdit(std::move(plan));
}

QCoro::Task<bool> EditService::cancel(QString taskId)
{
    const TaskPtr task = m_tasks.value(taskId);
    if (!task || task->finished)
        co_return false;
    if (m_cancelling.contains(taskId)) {
        // Asked again while FFmpeg is still stopping (it finishes its file first, and may
        // hang on a slow disk): stop it now. The edit still removes what it wrote.
        const auto entry = m_processManager->getProcess(taskId);
        if (entry && entry->process)
            killProcessTree(*entry->process);
        co_return true;
    }
    m_cancelling.insert(taskId);
    debugLog("EditService", QStringLiteral("cancelling ") + taskId);
    // Before FFmpeg has started there is nothing to stop: the edit sees the request and
    // does not start it.
    co_await m_processManager->kill(taskId);
    co_return true;
}

QCoro::Task<> EditService::dispose()
{
    m_closed = true;
    co_await m_ffmpeg.dispose();
}
