#include "services/edit_service.h"

#include "core/ffmpeg/ffmpeg_error_parser.h"
#include "core/ffmpeg/ffmpeg_wrapper.h"
#include "core/platform/same_file.h"
#include "core/platform/tool_argument.h"
#include "core/process/platform_paths.h"
#include "core/process/process_manager.h"
#include "core/support/debug_log.h"
#include "services/edit_arguments.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

#include <cmath>

namespace {

void writeListFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EditServiceException(QStringLiteral("Cannot write the merge list: ") + path);
}

} // namespace

EditTask EditTask::create(QString outputPath)
{
    return EditTask{QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(outputPath), false, false, {}};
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

QCoro::Task<EditService::TaskPtr> EditService::runEdit(QStringList inputs, QString outputPath,
                                                       std::function<QStringList(const QString &)> arguments,
                                                       bool viaConcatList)
{
    TaskPtr task = registerTask(outputPath);
    QPointer guard(this);
    bool outputExistedBefore = true;
    QString listFile;
    try {
        const auto ffmpeg = co_await PlatformPaths::getFFmpegPath();
        if (!guard)
            co_return task;
        if (!ffmpeg)
            throw EditServiceException(QStringLiteral("FFmpeg not found"));
        for (const QString &input : inputs) {
            if (!QFileInfo::exists(input))
                throw EditServiceException(QStringLiteral("Input file not found: ") + input);
            // FFmpeg would read and overwrite the same file at once, destroying the input.
            if (isSameFile(input, outputPath))
                throw EditServiceException(QStringLiteral("Output file is the same as an input file"));
        }
        outputExistedBefore = QFileInfo::exists(outputPath);
        if (viaConcatList) {
            const QString tempFolder = co_await PlatformPaths::getTempDirectory();
            if (!guard)
                co_return task;
            listFile = QDir(tempFolder).filePath(task->id + QStringLiteral("_concat.txt"));
            writeListFile(listFile, editargs::concatList(inputs));
        }
        const QStringList args = arguments(listFile);
        debugLog("EditService", QStringLiteral("ffmpeg ") + args.join(QLatin1Char(' ')));
        const ProcessResult result = co_await m_processManager->run(*ffmpeg, args);
        if (!listFile.isEmpty())
            QFile::remove(listFile);
        if (!guard)
            co_return task;
        if (result.exitCode == 0 && QFileInfo::exists(outputPath)) {
            task->succeeded = true;
        } else {
            task->error = FFmpegErrorParser::parseError(result.stderrText)
                              .value_or(result.exitCode == 0
                                            ? QStringLiteral("Output file was not created")
                                            : QStringLiteral("Edit failed: ") + result.stderrText.trimmed());
        }
    } catch (const std::exception &failure) {
        if (!listFile.isEmpty())
            QFile::remove(listFile);
        task->error = exceptionText(failure);
    }
    // A failed edit leaves no half-written file; a file that was there before is never touched.
    if (!task->succeeded && !outputExistedBefore && QFileInfo::exists(outputPath))
        QFile::remove(outputPath);
    task->finished = true;
    debugLog("EditService",
             QStringLiteral("%1 -> %2: %3")
                 .arg(task->id, outputPath, task->succeeded ? QStringLiteral("ok") : task->error.value_or(QString())));
    if (guard)
        announce(task);
    co_return task;
}

QCoro::Task<EditService::TaskPtr> EditService::trim(QString inputPath, QString outputPath,
                                                    std::chrono::microseconds startTime,
                                                    std::chrono::microseconds endTime, TrimMode mode)
{
    const QString in = toolPathArgument(inputPath);
    const QString out = toolPathArgument(outputPath);
    return runEdit({in}, out, [=](const QString &) { return editargs::trim(in, out, startTime, endTime, mode); });
}

QCoro::Task<EditService::TaskPtr> EditService::merge(QStringList inputPaths, QString outputPath)
{
    if (inputPaths.size() < 2)
        throw EditServiceException(QStringLiteral("At least 2 files required for merge"));
    QStringList inputs;
    for (const QString &path : inputPaths) {
        // The list file has one name per line and no way to write a line break inside one.
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            throw EditServiceException(QStringLiteral("A file name with a line break cannot be merged: ") + path);
        inputs << toolPathArgument(path);
    }
    const QString out = toolPathArgument(outputPath);
    // Awaited inside, so that a refusal above fails the returned task instead of escaping from
    // the call itself, where a caller that only awaits would never catch it. (The edit is a
    // named local: GCC 12 mishandles temporaries inside a co_await expression.)
    auto edit = runEdit(
        inputs, out, [out](const QString &listFile) { return editargs::merge(listFile, out); }, true);
    TaskPtr task = co_await edit;
    co_return task;
}

QCoro::Task<EditService::TaskPtr> EditService::changeSpeed(QString inputPath, QString outputPath, double speed)
{
    if (!std::isfinite(speed) || speed < 0.25 || speed > 4.0)
        throw EditServiceException(QStringLiteral("Speed must be between 0.25 and 4.0"));
    const QString in = toolPathArgument(inputPath);
    const QString out = toolPathArgument(outputPath);
    // Awaited inside for the same reasons as in merge.
    auto edit = runEdit({in}, out, [=](const QString &) { return editargs::changeSpeed(in, out, speed); });
    TaskPtr task = co_await edit;
    co_return task;
}

QCoro::Task<EditService::TaskPtr> EditService::resize(QString inputPath, QString outputPath, int width, int height,
                                                      bool maintainAspectRatio)
{
    const QString in = toolPathArgument(inputPath);
    const QString out = toolPathArgument(outputPath);
    return runEdit({in}, out,
                   [=](const QString &) { return editargs::resize(in, out, width, height, maintainAspectRatio); });
}

QCoro::Task<EditService::TaskPtr> EditService::rotate(QString inputPath, QString outputPath, RotateAngle angle)
{
    const QString in = toolPathArgument(inputPath);
    const QString out = toolPathArgument(outputPath);
    return runEdit({in}, out, [=](const QString &) { return editargs::rotate(in, out, angle); });
}

QCoro::Task<EditService::TaskPtr> EditService::flip(QString inputPath, QString outputPath, FlipDirection direction)
{
    const QString in = toolPathArgument(inputPath);
    const QString out = toolPathArgument(outputPath);
    return runEdit({in}, out, [=](const QString &) { return editargs::flip(in, out, direction); });
}

QCoro::Task<> EditService::dispose()
{
    m_closed = true;
    co_await m_ffmpeg.dispose();
}
