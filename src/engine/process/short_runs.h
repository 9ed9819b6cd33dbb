#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>

class QProcess;

// Short tool runs whose answer a newer request makes pointless (a preview frame of a time the
// user has moved past, the keyframes of a file no longer shown). Each run has a key; a new
// run under the same key, or cancel(key), kills the one before at once: it writes nothing
// anyone keeps, so there is no grace period to wait out.
class ShortRuns final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortRuns)

public:
    struct Outcome
    {
        bool started = false;
        bool finished = false; // ended by itself within its time limit
        bool cancelled = false;
        int exitCode = -1;
        QByteArray output; // standard output
        QString errorText; // standard error, or why the program did not start
        bool succeeded() const { return finished && !cancelled && exitCode == 0; }
    };

    explicit ShortRuns(QObject *parent = nullptr);
    ~ShortRuns() override; // kills what still runs

    QCoro::Task<Outcome> run(QString program, QStringList arguments, QString key, std::chrono::milliseconds limit);
    void cancel(const QString &key);
    void cancelAll();
    int runningCount() const { return static_cast<int>(m_running.size()); }

private:
    QHash<QString, QPointer<QProcess>> m_running;
};
