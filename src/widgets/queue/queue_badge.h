#pragma once

#include <QWidget>

class Spinner;

// The round mark at the head of the batch overview: a turning arc while a task runs, a check
// once every task has ended, an hourglass while tasks only wait. Each on a pale disc of its
// colour.
class QueueBadge final : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { waiting, running, complete };

    explicit QueueBadge(QWidget *parent = nullptr);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Mode m_mode = Mode::waiting;
    Spinner *m_spinner;
};
