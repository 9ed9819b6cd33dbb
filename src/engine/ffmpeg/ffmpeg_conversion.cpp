// The run of one conversion: checks before FFmpeg starts, the FFmpeg runs of each attempt
// (an analysis pass and the encode when there are two), a software fallback for a hardware
// encoder that cannot start, and a second, better aimed attempt for a size target missed.
#include "engine/ffmpeg/ffmpeg_wrapper.h"

#include "base/platform/output_file.h"
#include "base/platform/same_file.h"
#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"
#include "engine/ffmpeg/encode_plan.h"
#include "engine/ffmpeg/encoder_options.h"
#include "engine/ffmpeg/failure_explanation.h"
#include "engine/ffmpeg/ffmpeg_exception.h"
#include "engine/ffmpeg/ffmpeg_progress_parser.h"
#include "engine/ffmpeg/hardware_acceleration.h"
#include "engine/ffmpeg/recipe_check.h"
#include "engine/process/process_line_stream.h"
#include "engine/process/process_manager.h"
#include "models/enum_attributes.h"
#include "models/format_rules.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <optional>

namespace {

bool usesHardwareVideo(const ConvertSettings &settings)
{
    return settings.videoSettings && quorvel::takesVideo(settings.outputFormat)
        && settings.outputFormat != ContainerFormat::gif
        && encoderoptions::familyOf(settings.videoSettings->encoderName()) == encoderoptions::Family::hardware;
}

ConvertSettings withSoftwareVideo(ConvertSettings settings)
{
    settings.videoSettings->hwAccel = HardwareAccel::none;
    return settings;
}

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString fallbackNote(const ConvertSettings &hardware, const QString &reason)
{
    const QString software = withSoftwareVideo(hardware).videoSettings->encoderName();
    QString note = QStringLiteral("하드웨어 인코더(%1)를 쓸 수 없어 소프트웨어 인코더(%2)를 사용했습니다.")
                       .arg(hardware.videoSettings->encoderName(), software);
    if (const QString why = firstLine(reason); !why.isEmpty())
        note += QStringLiteral(" (") + why + QLatin1Char(')');
    return note;
}

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1'000'000.0, 'f', 1) + QStringLiteral(" MB");
}

// The size reached against the target, and what a miss means.
QString sizeNote(const SizeTarget &target, qint64 reached, bool ceilingHeld, int crf)
{
    const double deviation = target.deviation(reached);
    QString note = QStringLiteral("목표 크기 %1, 결과 %2 (%3%4 %)")
                       .arg(megabytes(target.targetBytes), megabytes(reached),
                            deviation >= 0 ? QStringLiteral("+") : QString())
                       .arg(deviation * 100.0, 0, 'f', 1);
    if (deviation > FFmpegWrapper::kSizeReportDeviation)
        note += target.reachable ? QStringLiteral(" — 목표보다 큽니다.")
                                 : QStringLiteral(" — 이 길이에는 목표가 너무 작아 가장 낮은 화질로도 넘었습니다.");
    else if (deviation < -FFmpegWrapper::kSizeReportDeviation)
        note += ceilingHeld ? QStringLiteral(" — 목표보다 작습니다.")
                            : QStringLiteral(" — CRF %1 화질에 이 크기면 충분해 목표보다 작게 끝났습니다.").arg(crf);
    return note;
}

// A sibling of the output for a second attempt, so the first result stays until a better
// one has been written completely. Hidden, with the output's own extension (FFmpeg picks the
// container by it).
QString retryPath(const QString &output)
{
    const QFileInfo info(output);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return reserveOutputPath(info.dir().filePath(
        fitFileName(QLatin1Char('.') + info.completeBaseName(), QStringLiteral(".retry") + suffix)));
}

bool replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    return !error;
}

} // namespace

std::unique_ptr<ConvertRun> FFmpegWrapper::convert(std::shared_ptr<ConvertTask> task)
{
    QPointer<FFmpegWrapper> self(this);
    return std::make_unique<ConvertRun>([self, task](QPointer<ConvertRun> run) -> QCoro::Task<> {
        if (!self)
            throw FFmpegException(QStringLiteral("Conversion failed"), std::nullopt,
                                  QStringLiteral("FFmpeg wrapper disposed"));
        return self->runConversion(run, task);
    });
}

QCoro::Task<FFmpegWrapper::PassOutcome> FFmpegWrapper::runPass(QPointer<ConvertRun> run,
                                                               std::shared_ptr<ConvertTask> task, QString executable,
                                                               QStringList arguments, int index, int count)
{
    QPointer guard(this);
    PassOutcome outcome;
    FFmpegProgressParser parser(task->id, task->mediaInfo.duration);
    debugLog("FFmpegWrapper.convert",
             QStringLiteral("Full command: ") + executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));

    auto lines = m_processManager->runWithStream(executable, arguments, task->id);
    bool listenerGone = false;
    connect(lines.get(), &ProcessLineStream::errorOccurred, lines.get(), [&](const QString &message) {
        debugLog("FFmpegWrapper.convert", QStringLiteral("line stream error: ") + message);
        if (!outcome.streamError)
            outcome.streamError = message;
    });
    connect(lines.get(), &ProcessLineStream::lineReceived, lines.get(), [&](const ProcessLine &line) {
        outcome.report.read(line);
        if (line.type == LineType::Stderr) {
            outcome.stderrText += line.text + QLatin1Char('\n');
            if (!outcome.stuck && isFatalLine(line.text)) {
                outcome.stuck = true;
                watchForHang(task->id);
            }
        }
        if (listenerGone)
            return;
        std::optional<ConvertProgress> event = parser.parseProgressLine(line.text);
        if (!event)
            event = parser.parseStderrLine(line.text);
        // FFmpeg writes its last progress block ("progress=end") also when it is stopped, so
        // that block decides nothing: the exit and the checked output do.
        if (!event || event->state == TaskStatus::completed)
            return;
        if (count > 1) {
            // The passes read the same input: pass i of n covers the share [i/n, (i+1)/n], and the
            // time left counts the passes still to come.
            const auto total = event->totalDuration;
            event->progress = (index + event->progress) / count;
            if (event->currentTime)
                event->currentTime = *event->currentTime + total * index;
            event->totalDuration = total * count;
        }
        task->updateProgress(event->progress, event->eta());
        if (!run) {
            listenerGone = true;
            return;
        }
        run->deliver(*event);
        listenerGone = !run;
    });
    lines->start();
    co_await qCoro(lines.get(), &ProcessLineStream::finished);
    if (!guard) {
        outcome.end = PassOutcome::End::listenerGone;
        co_return outcome;
    }
    const bool cancelledByUser = m_userCancels.remove(task->id);
    if (listenerGone || !run) {
        debugLog("FFmpegWrapper.convert", QStringLiteral("the listener has gone away"));
        outcome.end = PassOutcome::End::listenerGone;
        co_return outcome;
    }
    const auto entry = m_processManager->getProcess(task->id);
    if (!entry)
        outcome.end = PassOutcome::End::notStarted; // no record: the process never ran
    else if (entry->state == ProcessState::completed)
        outcome.end = PassOutcome::End::completed;
    else if (entry->state == ProcessState::cancelled && cancelledByUser)
        outcome.end = PassOutcome::End::cancelled;
    else
        outcome.end = PassOutcome::End::failed;
    co_return outcome;
}

QCoro::Task<FFmpegWrapper::SettledEncoders> FFmpegWrapper::settleEncoders(ConvertSettings settings)
{
    QPointer guard(this);
    SettledEncoders settled{std::move(settings), std::nullopt, std::nullopt};
    if (usesHardwareVideo(settled.settings)) {
        const QString hardware = settled.settings.videoSettings->encoderName();
        if (auto reason = co_await m_hardwareDetector->unusableReason(hardware)) {
            if (!guard)
                co_return settled;
            settled.fallbackNote = fallbackNote(settled.settings, *reason);
            settled.settings = withSoftwareVideo(std::move(settled.settings));
        }
    }
    if (!guard)
        co_return settled;
    settled.refusal = co_await unusableEncoder(settled.settings);
    co_return settled;
}

QCoro::Task<> FFmpegWrapper::runConversion(QPointer<ConvertRun> run, std::shared_ptr<ConvertTask> task)
{
    QPointer guard(this);
    debugLog("FFmpegWrapper.convert", QStringLiteral("===== START ====="));
    debugLog("FFmpegWrapper.convert", task->toString());

    m_starting.insert(task->id);
    const auto path = co_await locateFFmpeg();
    if (!guard)
        co_return;
    // From here every way out ends the run's time without an FFmpeg of its own; a cancel in
    // that time (before the first pass or between two) is kept until the next pass would start.
    struct StartingEnds
    {
        QPointer<FFmpegWrapper> owner;
        QString id;
        ~StartingEnds()
        {
            if (owner)
                owner->m_starting.remove(id);
        }
    } startingEnds{guard, task->id};
    if (!path)
        throw FFmpegException::notFound();
    if (!QFileInfo(task->inputPath).isFile())
        throw FFmpegException(QStringLiteral("Input file not found"), FFmpegErrorCode::inputNotFound, task->inputPath);

    FFmpegProgressParser parser(task->id, task->mediaInfo.duration);
    const auto refuse = [&](const QString &reason) {
        debugLog("FFmpegWrapper.convert", QStringLiteral("refused before FFmpeg started: ") + reason);
        task->fail(reason);
        if (run)
            run->deliver(parser.failed());
    };
    // FFmpeg only notices an output that is its input when the two texts are equal; any other
    // spelling of the same file (./a.mp4, a link, another letter case) would destroy the input.
    if (isSameFile(task->inputPath, task->outputPath)) {
        refuse(QStringLiteral("결과 파일이 원본 파일과 같습니다. 다른 이름이나 위치를 고르세요.\n")
               + QStringLiteral("Output file is the same as the input file"));
        co_return;
    }
    if (const auto refusal = recipecheck::refusal(task->settings, task->mediaInfo)) {
        refuse(*refusal);
        co_return;
    }
    // A hardware encoder that failed its trial here is replaced by the software encoder of the
    // same codec rather than refusing the task; the task says so.
    SettledEncoders settled = co_await settleEncoders(task->settings);
    if (!guard)
        co_return;
    if (settled.refusal) {
        refuse(*settled.refusal);
        co_return;
    }
    ConvertSettings settings = std::move(settled.settings);
    std::optional<QString> fallback = std::move(settled.fallbackNote);
    try {
        task->outputPath = reserveOutputPath(task->outputPath);
        task->outputReserved = true;
    } catch (const FileSystemException &failure) {
        refuse(failure.toString());
        co_return;
    }

    task->start();
    if (fallback)
        task->notes << *fallback;
    // Listeners learn at once that the task runs: a slow encoder may not report for a while.
    if (run) {
        ConvertProgress started;
        started.totalDuration = task->mediaInfo.duration;
        started.state = TaskStatus::running;
        run->deliver(started);
    }

    const auto cancelled = [&] {
        task->cancel();
        removePartialOutput(*task);
        if (run)
            run->deliver(parser.cancelled());
    };
    const auto failed = [&](const PassOutcome &outcome) {
        if (outcome.end == PassOutcome::End::notStarted)
            task->fail(QStringLiteral("FFmpeg를 시작하지 못했습니다. 설정에서 FFmpeg를 다시 설치해 보세요.\n")
                       + outcome.streamError.value_or(QStringLiteral("FFmpeg could not be started")));
        else
            task->fail(FailureExplanation::describe(outcome.stderrText,
                                                    outcome.stuck
                                                        ? QStringLiteral("FFmpeg stopped responding after an error")
                                                        : QStringLiteral("Conversion failed")));
        removePartialOutput(*task);
        run->deliver(parser.failed());
    };

    // Pass statistics live in a folder of their own, removed with everything in it at the end.
    std::optional<QTemporaryDir> passFolder;
    const auto passLog = [&]() -> QString {
        if (!passFolder)
            passFolder.emplace(QDir::temp().filePath(QStringLiteral("quorvel-passes-XXXXXX")));
        return passFolder->isValid() ? passFolder->filePath(QStringLiteral("pass")) : QString();
    };

    EncodeAttempt attempt = firstAttempt(settings, task->mediaInfo);
    bool retriedForSize = false;
    std::optional<qint64> firstReached; // bytes of the result a second attempt may replace
    for (;;) {
        if (attempt.twoPass && passLog().isEmpty()) {
            debugLog("FFmpegWrapper.convert", QStringLiteral("no folder for pass statistics; one pass"));
            attempt.twoPass = false;
        }
        const EncodePlan plan = planEncode(*task, settings, attempt, attempt.twoPass ? passLog() : QString());
        const QString written = attempt.outputPath.isEmpty() ? task->outputPath : attempt.outputPath;
        PassOutcome outcome;
        for (int index = 0; index < plan.passes.size(); ++index) {
            // A cancel that came before this pass started has nothing to stop yet: the pass is
            // simply never started.
            if (m_userCancels.remove(task->id)) {
                debugLog("FFmpegWrapper.convert", QStringLiteral("cancelled before FFmpeg started"));
                outcome.end = PassOutcome::End::cancelled;
                break;
            }
            if (plan.passes.size() > 1)
                task->stage = index == 0 ? QStringLiteral("분석 중 (1/2)") : QStringLiteral("인코딩 중 (2/2)");
            if (retriedForSize)
                task->stage = QStringLiteral("목표 크기에 맞춰 다시 인코딩 중")
                    + (plan.passes.size() > 1 ? QStringLiteral(" (%1/2)").arg(index + 1) : QString());
            outcome = co_await runPass(run, task, *path, plan.passes[index], index,
                                       static_cast<int>(plan.passes.size()));
            if (!guard)
                co_return;
            if (outcome.end != PassOutcome::End::completed)
                break;
        }
        const bool secondAttempt = !attempt.outputPath.isEmpty();
        if (outcome.end == PassOutcome::End::listenerGone) {
            if (secondAttempt)
                QFile::remove(written);
            co_return;
        }
        if (outcome.end == PassOutcome::End::cancelled) {
            if (secondAttempt)
                QFile::remove(written);
            cancelled();
            break;
        }

        std::optional<QString> problem;
        if (outcome.end == PassOutcome::End::completed) {
            problem = co_await checkOutput(*task, written, outcome.stderrText, outcome.report);
            if (!guard || !run) {
                if (guard && secondAttempt)
                    QFile::remove(written);
                co_return;
            }
        }
        const bool succeeded = outcome.end == PassOutcome::End::completed && !problem;

        if (secondAttempt && !succeeded) {
            // The first result stands: it was sound, only its size was off.
            debugLog("FFmpegWrapper.convert", QStringLiteral("the second attempt failed; the first result stays"));
            QFile::remove(written);
            task->notes << sizeNote(*plan.sizeTarget, *firstReached, true, settings.videoSettings->crf);
            task->complete();
            run->deliver(parser.completed());
            break;
        }
        if (!succeeded) {
            // A hardware encoder that cannot start (no device, no driver) produced nothing: the
            // software encoder of the same codec gets one try.
            const bool nothingEncoded = !outcome.report.lastOutTime || outcome.report.lastOutTime->count() == 0;
            if (outcome.end == PassOutcome::End::failed && !fallback && usesHardwareVideo(settings) && nothingEncoded) {
                debugLog("FFmpegWrapper.convert", QStringLiteral("the hardware encoder failed at start; software"));
                fallback = fallbackNote(settings, FailureExplanation::describe(outcome.stderrText, QString()));
                task->notes << *fallback;
                settings = withSoftwareVideo(settings);
                attempt = firstAttempt(settings, task->mediaInfo);
                continue;
            }
            if (problem) {
                task->fail(*problem);
                run->deliver(parser.failed());
            } else {
                failed(outcome);
            }
            break;
        }

        if (secondAttempt) {
            // The second aim can land farther off than the first (an encoder whose rate control
            // strays); the result closer to the target is the one kept.
            const SizeTarget &target = *plan.sizeTarget;
            const qint64 again = QFileInfo(written).size();
            if (std::abs(target.deviation(again)) >= std::abs(target.deviation(*firstReached))) {
                debugLog("FFmpegWrapper.convert",
                         QStringLiteral("the second attempt reached %1 bytes, farther off; the first result stays")
                             .arg(again));
                QFile::remove(written);
                task->notes << sizeNote(target, *firstReached, true, settings.videoSettings->crf);
                task->complete();
                run->deliver(parser.completed());
                break;
            }
            if (!replaceFile(written, task->outputPath)) {
                QFile::remove(written);
                task->notes << sizeNote(*plan.sizeTarget, *firstReached, true, settings.videoSettings->crf);
                task->complete();
                run->deliver(parser.completed());
                break;
            }
        }
        if (plan.sizeTarget) {
            const SizeTarget &target = *plan.sizeTarget;
            const qint64 reached = QFileInfo(task->outputPath).size();
            const double deviation = target.deviation(reached);
            const bool oneCapped = !plan.twoPass && !attempt.sizeRate;
            const bool held = !oneCapped || target.wasCapped(reached);
            debugLog("FFmpegWrapper.convert",
                     QStringLiteral("size target %1 bytes, reached %2 (%3 %)")
                         .arg(target.targetBytes)
                         .arg(reached)
                         .arg(deviation * 100.0, 0, 'f', 1));
            // Too large, or too small while the ceiling held the quality back: aim once more,
            // in two passes where the encoder has them.
            const bool missed = deviation > kSizeRetryDeviation || (deviation < -kSizeRetryDeviation && held);
            if (missed && !retriedForSize && target.reachable) {
                EncodeAttempt next;
                next.twoPass = canRunTwoPass(settings, task->mediaInfo);
                // Two passes land on the rate they are given; the ceiling's result says nothing
                // about that, so only a result of the same kind corrects the rate.
                next.sizeRate = next.twoPass && oneCapped ? target.videoRate
                                                          : target.correctedRate(plan.sizeRate, reached);
                try {
                    next.outputPath = retryPath(task->outputPath);
                } catch (const FileSystemException &failure) {
                    debugLog("FFmpegWrapper.convert", QStringLiteral("no second attempt: ") + failure.toString());
                }
                if (!next.outputPath.isEmpty()) {
                    retriedForSize = true;
                    firstReached = reached;
                    attempt = next;
                    continue;
                }
            }
            task->notes << sizeNote(target, reached, held, settings.videoSettings->crf);
        }
        task->complete();
        run->deliver(parser.completed());
        break;
    }
    debugLog("FFmpegWrapper.convert", task->toString());
    debugLog("FFmpegWrapper.convert", QStringLiteral("===== END ====="));
}
