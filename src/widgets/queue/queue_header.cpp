/*
 * Summarises the batch in a badge, texts, a bar and four count figures. The constructor builds the
 * widgets once; refresh() then copies the queue's current numbers into them. Nothing here
 * subscribes to the queue, so the display is as old as the last refresh().
 */
#include "widgets/queue/queue_header.h"

#include "providers/queue_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/theme.h"
#include "widgets/queue/queue_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

QueueHeader::QueueHeader(QWidget *parent)
    : QWidget(parent)
    , m_badge(new QueueBadge(this))
    , m_status(new QLabel(this))
    , m_counts(new QLabel(this))
    , m_percent(new QLabel(this))
    , m_bar(new ProgressBar(this))
{
    setObjectName(QStringLiteral("queueHeader"));
    m_status->setObjectName(QStringLiteral("queueStatusText"));
    m_counts->setObjectName(QStringLiteral("queueCountsText"));
    m_percent->setObjectName(QStringLiteral("queuePercent"));
    m_bar->setObjectName(QStringLiteral("queueProgress"));
    m_bar->setAccessibleName(QStringLiteral("전체 진행률"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 16);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(m_badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(m_status);
    texts->addWidget(m_counts);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    top->addWidget(m_percent);
    column->addLayout(top);
    column->addWidget(m_bar);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    // The four figures have no value until these calls, so they must come before the loop that
    // lays them out and before the first refresh().
    m_pending = makeFigure(QStringLiteral("schedule"), QStringLiteral("대기"), QStringLiteral("pendingFigure"));
    m_running = makeFigure(QStringLiteral("play_arrow"), QStringLiteral("진행"), QStringLiteral("runningFigure"));
    m_completed = makeFigure(QStringLiteral("check"), QStringLiteral("완료"), QStringLiteral("completedFigure"));
    m_failed = makeFigure(QStringLiteral("priority_high"), QStringLiteral("실패"), QStringLiteral("failedFigure"));
    // Equal stretch gives the figures equal shares of the width, however long their words or
    // counts are.
    for (const Figure *figure : {&m_pending, &m_running, &m_completed, &m_failed})
        figures->addWidget(figure->box, 1);
    column->addLayout(figures);

    QFont large = m_status->font();
    // Scales the inherited size rather than fixing one: a 10-point font becomes 12.5 here and 16
    // for the percentage.
    large.setPointSizeF(large.pointSizeF() * 1.25);
    large.setWeight(QFont::DemiBold);
    m_status->setFont(large);
    // A palette role instead of a fixed colour lets the label follow a theme change without code
    // of its own.
    m_counts->setForegroundRole(QPalette::PlaceholderText);
    QFont percent = m_percent->font();
    percent.setPointSizeF(percent.pointSizeF() * 1.6);
    percent.setWeight(QFont::Bold);
    m_percent->setFont(percent);
    m_percent->setForegroundRole(QPalette::Link);
}

// Builds one figure and returns what refresh() needs later: the box to name, the count label to
// fill and the word for the accessible name. The widgets belong to the header through their
// parents; the struct holds plain pointers. The count label's object name derives from the box's,
// as in "pendingFigureCount".
QueueHeader::Figure QueueHeader::makeFigure(const QString &iconName, const QString &label, const QString &objectName)
{
    auto *box = new QWidget(this);
    box->setObjectName(objectName);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new IconLabel(iconName, 18, box);
    icon->setForegroundRole(QPalette::PlaceholderText);
    auto *count = new QLabel(QStringLiteral("0"), box);
    count->setObjectName(objectName + QStringLiteral("Count"));
    QFont bold = count->font();
    bold.setWeight(QFont::DemiBold);
    count->setFont(bold);
    auto *word = new QLabel(label, box);
    word->setForegroundRole(QPalette::PlaceholderText);
    // This stretch and the one at the end keep icon, count and word together in the middle of the
    // box.
    row->addStretch(1);
    row->addWidget(icon);
    row->addWidget(count);
    row->addWidget(word);
    row->addStretch(1);
    return {box, count, label};
}

// Overwrites every changing text and value from the queue, so it can be called at any time and
// repeatedly.
void QueueHeader::refresh(const QueueProvider &queue)
{
    const QueueStatus &status = queue.status();
    // The badge goes by the number of running tasks, while the text below goes by isProcessing().
    // If the queue is processing with no task running and is not complete, the hourglass stands
    // beside "처리 중...".
    if (status.running > 0)
        m_badge->setMode(QueueBadge::Mode::running);
    else if (queue.isComplete())
        m_badge->setMode(QueueBadge::Mode::complete);
    else
        m_badge->setMode(QueueBadge::Mode::waiting);
    m_status->setText(queue.isProcessing()     ? QStringLiteral("처리 중...")
                          : queue.isComplete() ? QStringLiteral("모든 작업 완료")
                                               : QStringLiteral("대기 중"));
    m_counts->setText(QStringLiteral("완료: %1 / 전체: %2").arg(status.completed).arg(status.total));
    // Only "%1" is a placeholder; the last percent sign stays as text, so 45 becomes "45%".
    m_percent->setText(QStringLiteral("%1%").arg(queue.overallProgressPercent()));
    m_percent->setAccessibleName(QStringLiteral("전체 진행률 %1").arg(m_percent->text()));
    m_bar->setValue(queue.overallProgress());
    // Pairs hold pointers so that the loop works on the member figures and not on copies.
    const std::pair<Figure *, int> figures[] = {{&m_pending, status.pending},
                                                {&m_running, status.running},
                                                {&m_completed, status.completed},
                                                {&m_failed, status.failed}};
    for (const auto &[figure, count] : figures) {
        figure->count->setText(QString::number(count));
        // Gives the box one spoken phrase, such as "대기 3", in place of separate icon, number and
        // word.
        figure->box->setAccessibleName(QStringLiteral("%1 %2").arg(figure->label).arg(count));
    }
}

QString QueueHeader::statusText() const
{
    return m_status->text();
}

QString QueueHeader::percentText() const
{
    return m_percent->text();
}

void QueueHeader::paintEvent(QPaintEvent *)
{
    // A pale band with a line under it sets the summary apart from the list.
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    // The band comes first, since it covers the whole widget and would hide the line on the bottom
    // pixel row.
    painter.fillRect(rect(), c.subtleFill);
    painter.fillRect(QRect(0, height() - 1, width(), 1), c.divider);
}
