#include "cli/edit_command.h"

#include "context/app_context.h"
#include "core/support/quorvel_exception.h"
#include "core/support/wait_for_task.h"
#include "providers/edit_provider.h"

#include <nlohmann/json.hpp>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

const char *const kEditUsage = R"(Usage: quorvel edit OPERATION [OPTIONS] FILE... [--json]

  trim   --start HH:MM:SS.mmm --end HH:MM:SS.mmm [--mode lossless|precise] FILE
  merge  --output OUT FILE FILE...
  speed  --factor X FILE                 (0.25 to 4.0)
  resize --size WxH [--stretch] FILE
  rotate --angle none|cw90|cw180|ccw90 FILE
  flip   --direction none|horizontal|vertical|both FILE

The output is written beside the input under a new name (merge: to OUT, which must not exist).
)";

namespace {

struct Parsed
{
    QString operation;
    QHash<QString, QString> options;
    QStringList flags;
    QStringList files;
};

const QStringList kValueOptions{"--start", "--end", "--mode", "--output", "--factor", "--size", "--angle", "--direction"};

// Accepts HH:MM:SS(.fraction), MM:SS(.fraction) or plain seconds.
std::optional<std::chrono::microseconds> parseTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(?:(\\d+):)?(\\d{1,2}):)?(\\d+(?:\\.\\d{1,6})?)$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 hours = match.captured(1).toLongLong();
    const qint64 minutes = match.captured(2).toLongLong();
    const double seconds = match.captured(3).toDouble();
    return std::chrono::microseconds{(hours * 3600 + minutes * 60) * 1'000'000
                                     + static_cast<qint64>(std::llround(seconds * 1'000'000.0))};
}

template<class E>
std::optional<E> parseEnum(const Parsed &parsed, const QString &option, QString &error)
{
    const QString value = parsed.options.value(option);
    if (const auto found = enumFromName<E>(value))
        return found;
    error = QStringLiteral("%1: expected one of the listed values, not '%2'").arg(option, value);
    return std::nullopt;
}

std::optional<Parsed> parse(const QStringList &args, QString &error)
{
    if (args.isEmpty()) {
        error = QStringLiteral("an operation is missing");
        return std::nullopt;
    }
    Parsed parsed;
    parsed.operation = args.first();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (kValueOptions.contains(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + QStringLiteral(": a value is missing");
                return std::nullopt;
            }
            parsed.options.insert(arg, args[++i]);
        } else if (arg == QLatin1String("--json") || arg == QLatin1String("--stretch")) {
            parsed.flags << arg;
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option '%1'").arg(arg);
            return std::nullopt;
        } else {
            parsed.files << arg;
        }
    }
    return parsed;
}

// Sets up the edit state for the operation and starts it; nothing when the request is unusable.
std::optional<QCoro::Task<EditProvider::TaskPtr>> prepare(EditProvider &edit, const Parsed &parsed, QString &error)
{
    const QString &op = parsed.operation;
    const auto need = [&](const QString &option) {
        if (!parsed.options.contains(option))
            error = option + QStringLiteral(" is required");
        return error.isEmpty();
    };
    if (op == QLatin1String("merge")) {
        if (!need(QStringLiteral("--output")))
            return std::nullopt;
        for (const QString &file : parsed.files)
            edit.addMergeFile(file);
        if (edit.mergeFiles().size() < 2) {
            error = QStringLiteral("merge needs at least two different files");
            return std::nullopt;
        }
        const QString output = parsed.options.value(QStringLiteral("--output"));
        if (QFileInfo::exists(output)) {
            error = QStringLiteral("the output already exists: ") + output;
            return std::nullopt;
        }
        return edit.executeMerge(output);
    }
    if (parsed.files.size() != 1) {
        error = QStringLiteral("%1 takes exactly one file").arg(op);
        return std::nullopt;
    }
    edit.setCurrentFile(parsed.files.first());
    if (op == QLatin1String("trim")) {
        if (!need(QStringLiteral("--start")) || !need(QStringLiteral("--end")))
            return std::nullopt;
        const auto start = parseTime(parsed.options.value(QStringLiteral("--start")));
        const auto end = parseTime(parsed.options.value(QStringLiteral("--end")));
        if (!start || !end || !(*start < *end)) {
            error = QStringLiteral("--start and --end must be times such as 00:00:05.000, the start before the end");
            return std::nullopt;
        }
        if (parsed.options.contains(QStringLiteral("--mode"))) {
            const auto mode = parseEnum<TrimMode>(parsed, QStringLiteral("--mode"), error);
            if (!mode)
                return std::nullopt;
            edit.setTrimMode(*mode);
        }
        edit.setTrimStart(*start);
        edit.setTrimEnd(*end);
        return edit.executeTrim();
    }
    if (op == QLatin1String("speed")) {
        if (!need(QStringLiteral("--factor")))
            return std::nullopt;
        bool ok = false;
        const double factor = parsed.options.value(QStringLiteral("--factor")).toDouble(&ok);
        if (!ok || !(factor >= 0.25 && factor <= 4.0)) {
            error = QStringLiteral("--factor must be a number from 0.25 to 4.0");
            return std::nullopt;
        }
        edit.setSpeedMultiplier(factor);
        return edit.executeSpeedChange();
    }
    if (op == QLatin1String("resize")) {
        if (!need(QStringLiteral("--size")))
            return std::nullopt;
        static const QRegularExpression size(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
        const auto match = size.match(parsed.options.value(QStringLiteral("--size")));
        if (!match.hasMatch() || match.captured(1).toInt() < 2 || match.captured(2).toInt() < 2) {
            error = QStringLiteral("--size: expected WIDTHxHEIGHT, such as 1280x720");
            return std::nullopt;
        }
        edit.setTargetResolution(match.captured(1).toInt(), match.captured(2).toInt());
        edit.setMaintainAspectRatio(!parsed.flags.contains(QStringLiteral("--stretch")));
        return edit.executeResize();
    }
    if (op == QLatin1String("rotate")) {
        if (!need(QStringLiteral("--angle")))
            return std::nullopt;
        const auto angle = parseEnum<RotateAngle>(parsed, QStringLiteral("--angle"), error);
        if (!angle)
            return std::nullopt;
        edit.setRotateAngle(*angle);
        return edit.executeRotate();
    }
    if (op == QLatin1String("flip")) {
        if (!need(QStringLiteral("--direction")))
            return std::nullopt;
        const auto direction = parseEnum<FlipDirection>(parsed, QStringLiteral("--direction"), error);
        if (!direction)
            return std::nullopt;
        edit.setFlipDirection(*direction);
        return edit.executeFlip();
    }
    error = QStringLiteral("unknown operation '%1'").arg(op);
    return std::nullopt;
}

} // namespace

int runEditCommand(AppContext &context, const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString error;
    const auto parsed = parse(args, error);
    EditProvider &edit = context.providers().get<EditProvider>();
    auto started = parsed ? prepare(edit, *parsed, error) : std::nullopt;
    if (!started) {
        err << "quorvel edit: " << error << "\n\n" << kEditUsage;
        return 2;
    }
    EditProvider::TaskPtr task;
    try {
        task = waitForTask(std::move(*started));
    } catch (const std::exception &failure) {
        err << exceptionText(failure) << '\n';
        return 1;
    }
    if (!task) {
        err << "quorvel edit: nothing to do\n";
        return 2;
    }
    if (parsed->flags.contains(QStringLiteral("--json"))) {
        out << QString::fromStdString(task->toJson().dump()) << '\n';
    } else if (task->succeeded) {
        out << "완료: " << task->outputPath << '\n';
    } else {
        out << "실패: " << task->outputPath << '\n';
        err << task->error.value_or(QStringLiteral("unknown error")) << '\n';
    }
    return task->succeeded ? 0 : 1;
}
