#include "widgets/common/tasks/task_card.h"

#include "models/enum_attributes.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/tasks/remaining_time.h"
#include "widgets/common/tasks/task_list_model.h"
#include "widgets/common/tasks/task_status_icon.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

TaskCard::TaskCard(QWidget *parent)
    : RowWidget(parent)
    , m_icon(new TaskStatusIcon(this))
    , m_name(new ElidedLabel(this))
    , m_progressArea(new QWidget(this))
    , m_progress(new ProgressBar(m_progressArea))
    , m_percent(new QLabel(m_progressArea))
    , m_remaining(new QLabel(m_progressArea))
    , m_error(new ElidedLabel(this))
    , m_statusText(new QLabel(this))
{
    setObjectName(QStringLiteral("taskCard"));
    // The card takes focus so the keyboard can move a waiting task (Alt+↑/↓) as a drag does.
    setFocusPolicy(Qt::StrongFocus);
    m_name->setObjectName(QStringLiteral("taskName"));
    m_percent->setObjectName(QStringLiteral("taskPercent"));
    m_remaining->setObjectName(QStringLiteral("taskRemaining"));
    m_error->setObjectName(QStringLiteral("taskError"));
    m_statusText->setObjectName(QStringLiteral("taskStatusText"));
    m_pause = actionButton(QStringLiteral("pause"), QStringLiteral("일시정지"), QStringLiteral("pauseTaskButton"),
                           Action::pause);
    m_resume = actionButton(QStringLiteral("play_arrow"), QStringLiteral("재개"), QStringLiteral("resumeTaskButton"),
                            Action::resume);
    m_retry = actionButton(QStringLiteral("restart_alt"), QStringLiteral("다시 시도"),
                           QStringLiteral("retryTaskButton"), Action::retry);
    m_cancel = actionButton(QStringLiteral("close"), QStringLiteral("취소"), QStringLiteral("cancelTaskButton"),
                            Action::cancel);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(12);
    layout->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(m_name);
    auto *progressColumn = new QVBoxLayout(m_progressArea);
    progressColumn->setContentsMargins(0, 2, 0, 0);
    progressColumn->setSpacing(4);
    progressColumn->addWidget(m_progress);
    auto *figures = new QHBoxLayout;
    figures->addWidget(m_percent);
    figures->addStretch(1);
    figures->addWidget(m_remaining);
    progressColumn->addLayout(figures);
    texts->addWidget(m_progressArea);
    texts->addWidget(m_error);
    texts->addWidget(m_statusText);
    layout->addLayout(texts, 1);
    for (IconButton *button : {m_pause, m_resume, m_retry, m_cancel})
        layout->addWidget(button);

    QFont bold = m_name->font();
    bold.setWeight(QFont::DemiBold);
    m_name->setFont(bold);
    for (QLabel *small :
         {static_cast<QLabel *>(m_percent), m_remaining, static_cast<QLabel *>(m_error), m_statusText}) {
        QFont font = small->font();
        font.setPointSizeF(font.pointSizeF() * 0.88);
        small->setFont(font);
    }
    m_percent->setForegroundRole(QPalette::PlaceholderText);
    m_remaining->setForegroundRole(QPalette::PlaceholderText);
    m_statusText->setForegroundRole(QPalette::PlaceholderText);
    recolor();
}

IconButton *TaskCard::actionButton(const QString &iconName, const QString &tooltip, const QString &objectName,
                                   Action action)
{
    auto *button = new IconButton(iconName, tooltip, this, 18);
    button->setObjectName(objectName);
    connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT actionRequested(m_taskId, action); });
    return button;
}

void TaskCard::bind(const QModelIndex &index)
{
    m_taskId = index.data(TaskListModel::TaskIdRole).toString();
    m_status = static_cast<TaskStatus>(index.data(TaskListModel::StatusRole).toInt());
    const double progress = index.data(TaskListModel::ProgressRole).toDouble();
    const QString name = index.data(Qt::DisplayRole).toString();
    m_icon->setStatus(m_status, progress);
    m_name->setFullText(name);

    const bool running = m_status == TaskStatus::running;
    const bool failed = m_status == TaskStatus::failed;
    m_progressArea->setVisible(running);
    m_error->setVisible(failed);
    m_statusText->setVisible(!running && !failed);
    QString line;
    if (running) {
        m_progress->setValue(progress);
        m_percent->setText(QStringLiteral("%1%").arg(std::lround(progress * 100)));
        const QVariant remaining = index.data(TaskListModel::RemainingRole);
        // Past its estimate (a negative remaining time) a task says nothing rather than nonsense.
        const bool known = remaining.isValid() && remaining.toLongLong() >= 0;
        m_remaining->setText(known ? QStringLiteral("남은 시간: ")
                                     + formatRemainingTime(std::chrono::microseconds{remaining.toLongLong()})
                                   : QString());
        m_remaining->setVisible(known);
        line = m_percent->text() + (known ? QStringLiteral(", ") + m_remaining->text() : QString());
    } else if (failed) {
        const QVariant error = index.data(TaskListModel::ErrorRole);
        m_error->setFullText(error.isValid() ? error.toString() : QStringLiteral("알 수 없는 오류"));
        line = m_error->fullText();
    } else {
        m_statusText->setText(quorvel::label(m_status));
        line = m_statusText->text();
    }

    m_pause->setVisible(running);
    m_resume->setVisible(m_status == TaskStatus::paused);
    m_retry->setVisible(failed || m_status == TaskStatus::cancelled);
    m_cancel->setVisible(m_status == TaskStatus::pending || m_status == TaskStatus::queued || running
                         || m_status == TaskStatus::paused);
    for (IconButton *button : {m_pause, m_resume, m_retry, m_cancel})
        button->setAccessibleName(button->toolTip() + QStringLiteral(": ") + name);
    setAccessibleName(name + QStringLiteral(", ") + quorvel::label(m_status));
    setAccessibleDescription(line);
    setCursor(m_status == TaskStatus::queued ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void TaskCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        recolor();
    RowWidget::changeEvent(event);
}

void TaskCard::recolor()
{
    QPalette p = m_error->palette();
    p.setColor(QPalette::WindowText, theme::colors(palette()).error);
    m_error->setPalette(p);
}

void TaskCard::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, c.card);
    const bool ring = theme::showsFocusRing(this);
    painter.setPen(QPen(ring ? c.accent : c.divider, ring ? 1.5 : 1));
    painter.drawPath(shape);
}
