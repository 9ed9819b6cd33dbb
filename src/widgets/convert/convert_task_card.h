#pragma once

#include <QFrame>

#include "models/enums.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ConvertTask;
class IconButton;
class IconLabel;
class ProgressBar;
class QLabel;
class Spinner;

// One conversion of the progress list: its status, the input and output names, the bar and
// remaining time while it runs, the error when it failed, and the actions its status allows.
// Updating it with an unchanged task changes nothing on screen.
class ConvertTaskCard final : public QFrame
{
    Q_OBJECT

public:
    explicit ConvertTaskCard(QWidget *parent = nullptr);

    void setTask(const std::shared_ptr<ConvertTask> &task);
    const std::shared_ptr<ConvertTask> &task() const { return m_task; }

    // The text after the last "/" and then after the last "\", whichever the path uses.
    static QString nameOf(const QString &path);
    // Turns the running task's spinner one step; the list calls it for the cards in sight.
    void advanceSpinner();

Q_SIGNALS:
    void cancelRequested();
    void retryRequested();
    void removeRequested();
    void revealRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitError();
    void display(const ConvertTask &task);

    // What the card shows now, so that an update with an unchanged task costs a comparison.
    struct Shown
    {
        TaskStatus status;
        double progress;
        std::optional<std::chrono::microseconds> eta;
        std::optional<QString> error;
        QString output;
        QString stage;
        QStringList notes;
        bool operator==(const Shown &) const = default;
    };
    std::optional<Shown> m_shown;

    std::shared_ptr<ConvertTask> m_task;
    QString m_errorText;
    IconLabel *m_statusIcon;
    Spinner *m_spinner;
    QLabel *m_input;
    QLabel *m_output;
    IconButton *m_cancel;
    IconButton *m_retry;
    IconButton *m_remove;
    IconButton *m_reveal;
    ProgressBar *m_bar;
    QWidget *m_progressRow;
    QLabel *m_percent;
    QLabel *m_stage;
    QLabel *m_remaining;
    QLabel *m_error;
    QLabel *m_notes;
};
