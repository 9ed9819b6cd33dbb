#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class AppContext;
class QTextStream;

// What a command is given once its arguments have been read and checked.
class CommandInvocation final
{
public:
    CommandInvocation(const QCommandLineParser &parser, QStringList positionals, QTextStream &out, QTextStream &err);
    ~CommandInvocation();

    const QCommandLineParser &parser;
    const QStringList positionals;
    QTextStream &out;
    QTextStream &err;

    bool isSet(const QString &option) const { return parser.isSet(option); }
    QString value(const QString &option) const { return parser.value(option); }

    // The wiring, made on first use: commands that need no services never build them.
    AppContext &context();

    // Reports a usage error found after parsing (a bad value, a missing option) with the
    // command's usage line; returns the exit code 2.
    int usageError(const QString &message) const;

    // Set by the table before the command runs.
    QString commandName;
    QString synopsis;

private:
    std::unique_ptr<AppContext> m_context;
};

// One command of the `quorvel` tool: its name ("convert", or "edit trim" for an operation of
// a group), what it takes, and what it does. -h/--help, unknown options and wrong argument
// counts are handled by the table before `run` is called.
struct CliCommand
{
    QString name;
    QString synopsis; // after "quorvel NAME"
    QString summary; // one line, for the overview
    QString details; // printed after the options in --help
    QList<QCommandLineOption> options;
    int minPositionals = 0;
    int maxPositionals = -1; // -1: no limit
    QString missingArguments = QStringLiteral("too few arguments"); // said when fewer are given
    std::function<int(CommandInvocation &)> run;
};

// The whole table, in the order of the overview.
const QList<CliCommand> &commandTable();

// Runs the tool on its arguments (without the program name): 0 on success, 1 when the work
// failed, 2 for a usage error.
int runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err);
