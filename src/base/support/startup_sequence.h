#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Runs initialisation steps one after another. A step that fails writes its line (the
// step's prefix followed by the error's text) to the debug log, and the next step runs
// anyway: one missing tool must not keep the rest of the program from starting.
class StartupSequence final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupSequence)

public:
    using Step = std::function<QCoro::Task<>()>;

    explicit StartupSequence(QObject *parent = nullptr);

    void addStep(QString failurePrefix, Step step);
    QCoro::Task<> run();

Q_SIGNALS:
    void finished();

private:
    struct Entry
    {
        QString failurePrefix;
        Step step;
    };
    std::vector<Entry> m_steps;
};
