/*
 * Finds the command named by the leading arguments, parses the rest against its options, checks
 * the argument count and calls its run function with a CommandInvocation. The table is built once
 * and also supplies the overview, the group listings and the per-command help. A group has no
 * entry of its own; it exists only as the first word of two-word command names. Help that was
 * asked for goes to out with code 0, while usage errors go to err with code 2.
 */
#include "cli/command_table.h"
#include "base/support/debug_log.h"
#include "cli/progress_line.h"

#include "cli/convert_command.h"
#include "cli/edit_command.h"
#include "cli/plugins_command.h"
#include "cli/probe_command.h"
#include "cli/tools_command.h"
#include "context/app_context.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

namespace {

const QString kHelp = QStringLiteral("help");

QString overview()
{
    QString text = QStringLiteral("Usage: quorvel [--help] [--version] COMMAND [ARGS...]\n\n"
                                  "Converts and edits audio and video files with FFmpeg.\n\nCommands:\n");
    for (const CliCommand &command : commandTable())
        text += QStringLiteral("  ") + command.name.leftJustified(18) + command.summary + QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n  -h, --help       Show this help and exit.\n"
                           "  -v, --version    Show the version and exit.\n\n"
                           "Each command answers --help, and takes -q/--quiet (no progress) and --verbose\n"
                           "(the debug log, as QUORVEL_DEBUG=1).\n");
    return text;
}

// Gives the left column of an option's help line: one dash before a single letter, two before a
// longer name, as in "-q, --quiet", then the value name if there is one.
QString optionHead(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString head = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        head += QLatin1Char(' ') + option.valueName();
    return head;
}

// Trimming removes the space left at the end when the synopsis is empty.
QString usageLine(const CliCommand &command)
{
    return QStringLiteral("Usage: quorvel %1 %2").arg(command.name, command.synopsis).trimmed();
}

QString commandHelp(const CliCommand &command)
{
    QString text = usageLine(command) + QStringLiteral("\n\n") + command.summary + QLatin1Char('\n');
    // The shared options are added to a copy, for display only. runCommandLine registers the same
    // ones with the parser separately, so a change here needs its counterpart there.
    QList<QCommandLineOption> options = command.options;
    options << QCommandLineOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                                  QStringLiteral("No progress on standard error; failures are still said."))
            << QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("The debug log on standard error too."))
            << QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}, QStringLiteral("Show this help and exit."));
    // The widest head is measured first so that the descriptions line up in one column.
    qsizetype width = 0;
    for (const auto &option : options)
        width = std::max(width, optionHead(option).size());
    text += QStringLiteral("\nOptions:\n");
    for (const auto &option : options)
        text += QStringLiteral("  ") + optionHead(option).leftJustified(width + 2) + option.description()
            + QLatin1Char('\n');
    if (!command.details.isEmpty())
        text += QLatin1Char('\n') + command.details;
    return text;
}

// The operations of a group ("edit", "plugins") when the group is named without one.
QString groupHelp(const QString &group)
{
    QString text = QStringLiteral("Usage: quorvel %1 OPERATION [OPTIONS] [ARGS...]\n\nOperations:\n").arg(group);
    for (const CliCommand &command : commandTable()) {
        if (command.name.startsWith(group + QLatin1Char(' ')))
            text += QStringLiteral("  ") + command.name.mid(group.size() + 1).leftJustified(10) + command.summary
                + QLatin1Char('\n');
    }
    text += QStringLiteral("\nEach operation answers --help: quorvel %1 OPERATION --help\n").arg(group);
    return text;
}

// Shared by the checks in runCommandLine and by CommandInvocation::usageError, so errors found
// before and during a command look alike and return the same code.
int usageFailure(QTextStream &err, const QString &name, const QString &message, const QString &usage)
{
    err << "quorvel " << name << ": " << message << '\n' << usage << '\n' << "Try 'quorvel " << name << " --help'.\n";
    return 2;
}

// Tries the first two arguments as a name before the first alone, so "edit trim" would win over an
// entry called "edit". On success, consumed is the number of arguments that made up the name; on
// nullptr it is left untouched. The pointer stays valid because it refers into the static table.
const CliCommand *findCommand(const QStringList &arguments, qsizetype &consumed)
{
    const auto &table = commandTable();
    if (arguments.size() >= 2) {
        const QString pair = arguments.at(0) + QLatin1Char(' ') + arguments.at(1);
        for (const CliCommand &command : table) {
            if (command.name == pair) {
                consumed = 2;
                return &command;
            }
        }
    }
    for (const CliCommand &command : table) {
        if (command.name == arguments.value(0)) {
            consumed = 1;
            return &command;
        }
    }
    return nullptr;
}

// The space after the name matters: "edit" matches "edit trim", but "ed" does not.
bool isGroup(const QString &name)
{
    const auto &table = commandTable();
    return std::any_of(table.cbegin(), table.cend(),
                       [&](const CliCommand &command) { return command.name.startsWith(name + QLatin1Char(' ')); });
}

} // namespace

// Keeps references to the parser and both streams, so they must outlive the invocation; the
// positionals are its own.
CommandInvocation::CommandInvocation(const QCommandLineParser &parser, QStringList positionals, QTextStream &out,
                                     QTextStream &err)
    : parser(parser)
    , positionals(std::move(positionals))
    , out(out)
    , err(err)
{
}

// Defined here, where AppContext is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
CommandInvocation::~CommandInvocation() = default;

// Later calls return the same object, which lives until the invocation is destroyed.
AppContext &CommandInvocation::context()
{
    if (!m_context)
        m_context = std::make_unique<AppContext>();
    return *m_context;
}

int CommandInvocation::usageError(const QString &message) const
{
    return usageFailure(err, commandName, message,
                        QStringLiteral("Usage: quorvel %1 %2").arg(commandName, synopsis).trimmed());
}

// Built on the first call and not changed afterwards, which is what lets findCommand hand out
// pointers to its entries.
const QList<CliCommand> &commandTable()
{
    static const QList<CliCommand> table = [] {
        QList<CliCommand> commands{probeCommand(), convertCommand()};
        commands << editCommands();
        commands << toolsCommand() << installFFmpegCommand();
        commands << pluginsCommands();
        return commands;
    }();
    return table;
}

int runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // value(0) gives an empty string for an empty list, where at(0) would assert.
    const QString first = arguments.value(0);
    if (arguments.isEmpty()) {
        err << overview();
        return 2;
    }
    // Only the first argument is looked at here; a --help after a command name is left to that
    // command's parser.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        out << overview();
        return 0;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        out << "quorvel " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }

    qsizetype consumed = 0;
    const CliCommand *command = findCommand(arguments, consumed);
    if (!command) {
        // Reached when neither a pair nor a single word matched. "edit --help" prints the group's
        // operations and succeeds; "edit" alone or with an unknown operation prints them as an
        // error.
        if (isGroup(first)) {
            const QString second = arguments.value(1);
            if (second == QLatin1String("--help") || second == QLatin1String("-h")) {
                out << groupHelp(first);
                return 0;
            }
            err << (second.isEmpty() ? QStringLiteral("quorvel %1: an operation is missing\n").arg(first)
                                     : QStringLiteral("quorvel %1: unknown operation '%2'\n").arg(first, second))
                << groupHelp(first);
            return 2;
        }
        err << "quorvel: unknown command '" << first << "'\n\n" << overview();
        return 2;
    }

    QCommandLineParser parser;
    // Makes "-quiet" read as --quiet instead of a bundle of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(command->options);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    // Every command takes these two: less on standard error, or the debug log as well.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")}));
    parser.addOption(QCommandLineOption(QStringLiteral("verbose")));
    // The parser expects the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("quorvel")} + arguments.mid(consumed)))
        return usageFailure(err, command->name, parser.errorText(), usageLine(*command));
    // Comes before the count checks, so "convert --help" works without naming a file. An unknown
    // option beside it still fails, since parsing came first.
    if (parser.isSet(kHelp)) {
        out << commandHelp(*command);
        return 0;
    }
    const QStringList positionals = parser.positionalArguments();
    if (positionals.size() < command->minPositionals)
        return usageFailure(err, command->name, command->missingArguments, usageLine(*command));
    // Names the first surplus argument: with a maximum of 1 and the arguments "a b", at(1) is "b".
    if (command->maxPositionals >= 0 && positionals.size() > command->maxPositionals)
        return usageFailure(err, command->name,
                            QStringLiteral("unexpected argument '%1'").arg(positionals.at(command->maxPositionals)),
                            usageLine(*command));

    // Set in both cases, not just for --quiet, because the setting belongs to the class and would
    // otherwise carry over from an earlier call.
    ProgressLine::setQuiet(parser.isSet(QStringLiteral("quiet")));
    if (parser.isSet(QStringLiteral("verbose")))
        setDebugLogSink({}); // standard error, as QUORVEL_DEBUG=1 has it
    // The parser is declared before the invocation and so is destroyed after it. The name and
    // synopsis must be filled in before run, since usageError prints them.
    CommandInvocation invocation(parser, positionals, out, err);
    invocation.commandName = command->name;
    invocation.synopsis = command->synopsis;
    return command->run(invocation);
}
