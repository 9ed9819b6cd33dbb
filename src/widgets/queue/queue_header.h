#pragma once

#include <QWidget>

class IconLabel;
class ProgressBar;
class QLabel;
class QueueBadge;
class QueueProvider;

// The head of the batch overview: the batch's state with its badge, how many tasks have
// completed of all, the overall percentage and bar, and four figures (waiting, running,
// completed, failed).
class QueueHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit QueueHeader(QWidget *parent = nullptr);

    void refresh(const QueueProvider &queue);

    QString statusText() const;
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One figure: an icon, the count and a word.
    struct Figure
    {
        QWidget *box;
        QLabel *count;
        QString label;
    };
    Figure makeFigure(const QString &iconName, const QString &label, const QString &objectName);

    QueueBadge *m_badge;
    QLabel *m_status;
    QLabel *m_counts;
    QLabel *m_percent;
    ProgressBar *m_bar;
    Figure m_pending;
    Figure m_running;
    Figure m_completed;
    Figure m_failed;
};
