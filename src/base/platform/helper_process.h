#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>

class QProcess;

// Short-lived helper programs the window starts and does not wait for, such as the folder
// opener. None is left behind: each is stopped once it has run for its time limit, and all
// are stopped when the owner goes (the application's end); every one is reaped. Only the helper itself is stopped,
// never what it launched (a file manager that xdg-open started stays open).
class HelperProcesses final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelperProcesses)

public:
    // The application's owner, made on first use as a child of the application object.
    static HelperProcesses &instance();

    explicit HelperProcesses(QObject *parent = nullptr);
    ~HelperProcesses() override;

    // False when the program could not be started.
    bool start(const QString &program, const QStringList &arguments, std::chrono::milliseconds limit);
    int runningCount() const;
    // Stops every helper still running and waits (briefly) for each to end.
    void stopAll();

private:
    void stop(QProcess *process);
};
