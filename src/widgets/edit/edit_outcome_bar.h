#pragma once

#include "widgets/common/card.h"

#include <optional>

class Notice;
class ProgressBar;
class QLabel;
class QPushButton;
class Spinner;

// The line under the edit tabs that tells how the latest edit went: while one runs, what runs
// and how far it has come, with a way to stop it; afterwards, the file it wrote and a way to
// find it, or why it failed. Hidden before the first edit.
class EditOutcomeBar final : public Card
{
    Q_OBJECT

public:
    enum class State { hidden, running, succeeded, failed, cancelled };

    explicit EditOutcomeBar(QWidget *parent = nullptr);

    // `progress` 0 … 1, absent while the length of the work is unknown.
    void showRunning(const QString &text, std::optional<double> progress);
    void showSucceeded(const QString &title, const QString &outputPath);
    void showFailed(const QString &title, const QString &error);
    void showCancelled(const QString &title);
    void clear();

    State state() const { return m_state; }
    // The running line's text, or the outcome's title and text.
    QString text() const;

Q_SIGNALS:
    void cancelRequested();
    void revealRequested(const QString &outputPath);

protected:
private:
    void setState(State state);

    State m_state = State::hidden;
    QString m_outputPath;
    QWidget *m_running;
    Spinner *m_spinner;
    QLabel *m_runningText;
    ProgressBar *m_progress;
    QLabel *m_percent;
    QPushButton *m_cancel;
    Notice *m_outcome;
    QPushButton *m_reveal;
};
