/*
 * Shows the tasks of a batch, or a centred note when there are none. Data comes in through
 * setTasks: it picks the page, hands the list to the model behind the scrolling cards, and counts
 * the statuses for the chips, the total and the bar. The counts are not kept, so a changed status
 * reaches the summary with the next setTasks. The same call starts or stops the timer that drives
 * turnSpinners. What the user asks for on a card leaves through actionRequested.
 */
#include "widgets/convert/task_list_progress.h"

#include "models/convert_task.h"
#include "widgets/common/icons.h"
#include "widgets/common/pill.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/rows/row_list_view.h"
#include "widgets/common/tasks/task_list_model.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// m_list has no initialiser here and holds no valid pointer until the body creates it, so anything
// that reaches cards() must come after that. The closing setTasks({}) puts the widget in its empty
// state, with the chips hidden and the timer stopped.
TaskListProgress::TaskListProgress(QWidget *parent)
    : QWidget(parent)
    , m_empty(new QWidget(this))
    , m_emptyIcon(new IconLabel(QStringLiteral("inbox"), 48, m_empty))
    , m_emptyText(new QLabel(QStringLiteral("진행 중인 작업이 없습니다"), m_empty))
    , m_content(new QWidget(this))
    , m_running(new Pill({}, m_content))
    , m_pending(new Pill({}, m_content))
    , m_completed(new Pill({}, m_content))
    , m_failed(new Pill({}, m_content))
    , m_overall(new QLabel(m_content))
    , m_overallBar(new ProgressBar(m_content))
    , m_model(new TaskListModel(this))
{
    setObjectName(QStringLiteral("taskListProgress"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_empty->setObjectName(QStringLiteral("taskListEmpty"));
    m_emptyText->setObjectName(QStringLiteral("taskListEmptyText"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    empty->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    outer->addWidget(m_empty, 1);

    m_content->setObjectName(QStringLiteral("taskListContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("작업 현황"), m_content);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_running->setObjectName(QStringLiteral("runningChip"));
    m_pending->setObjectName(QStringLiteral("pendingChip"));
    m_completed->setObjectName(QStringLiteral("completedChip"));
    m_failed->setObjectName(QStringLiteral("failedChip"));
    m_running->setTone(Pill::Tone::accent);
    m_pending->setTone(Pill::Tone::neutral);
    m_completed->setTone(Pill::Tone::success);
    m_failed->setTone(Pill::Tone::error);
    for (Pill *chip : {m_running, m_pending, m_completed, m_failed})
        header->addWidget(chip);
    column->addLayout(header);

    auto *overallRow = new QHBoxLayout;
    overallRow->addWidget(new QLabel(QStringLiteral("전체 진행률"), m_content));
    overallRow->addStretch(1);
    m_overall->setObjectName(QStringLiteral("overallCount"));
    overallRow->addWidget(m_overall);
    column->addLayout(overallRow);
    m_overallBar->setObjectName(QStringLiteral("overallBar"));
    m_overallBar->setFixedHeight(8);
    m_overallBar->setAccessibleName(QStringLiteral("전체 진행률"));
    column->addWidget(m_overallBar);
    column->addSpacing(4);
    // The conversion list keeps the order the files were given.
    m_model->setReorderable(false);
    // Each card's signal is passed on as it is made, so the owner connects once to this widget and
    // not to single cards. cards() casts the rows without a check and relies on this factory
    // making nothing but TaskCard.
    m_list = new RowListView(
        [this](QWidget *rowParent) {
            auto *card = new TaskCard(TaskCard::Kind::progressList, rowParent);
            connect(card, &TaskCard::actionRequested, this, &TaskListProgress::actionRequested);
            return card;
        },
        m_content);
    m_list->setObjectName(QStringLiteral("taskScroll"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setRowMargins(QMargins(0, 0, 0, 16));
    m_list->setModel(m_model);
    column->addWidget(m_list, 1);
    outer->addWidget(m_content, 1);

    // One timer for every running card's spinner, turning only those in sight: a hundred
    // spinners with a timer each would keep the window busy for cards no one sees.
    m_spinnerTimer.setInterval(40);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &TaskListProgress::turnSpinners);

    recolor();
    setTasks({});
}

void TaskListProgress::turnSpinners()
{
    for (TaskCard *card : cards()) {
        // The visible region is empty for a hidden card and for one scrolled out of the viewport.
        if (!card->visibleRegion().isEmpty())
            card->advanceSpinner();
    }
}

QList<TaskCard *> TaskListProgress::cards() const
{
    QList<TaskCard *> list;
    for (int i = 0; i < m_list->rowCount(); ++i)
        list.append(static_cast<TaskCard *>(m_list->row(i)));
    return list;
}

// The pointers are read without a check, so none may be null.
void TaskListProgress::setTasks(const QList<TaskPtr> &tasks)
{
    m_empty->setVisible(tasks.isEmpty());
    m_content->setVisible(!tasks.isEmpty());
    m_model->setTasks(tasks);

    // Each comparison adds 0 or 1. A task in some other status would be in no chip but still in
    // the total.
    int running = 0, pending = 0, completed = 0, failed = 0;
    for (const TaskPtr &task : tasks) {
        running += task->status == TaskStatus::running;
        pending += task->status == TaskStatus::pending;
        completed += task->status == TaskStatus::completed;
        failed += task->status == TaskStatus::failed;
    }
    const auto chip = [](Pill *pill, int count, const QString &word) {
        pill->setVisible(count > 0);
        pill->setText(QString::number(count) + word);
    };
    chip(m_running, running, QStringLiteral(" 진행 중"));
    chip(m_pending, pending, QStringLiteral(" 대기"));
    chip(m_completed, completed, QStringLiteral(" 완료"));
    chip(m_failed, failed, QStringLiteral(" 실패"));
    m_overall->setText(QStringLiteral("%1 / %2 완료").arg(completed).arg(tasks.size()));
    // A failed task counts in the total but not as finished: 4 completed and 1 failed give "4 / 5"
    // and 0.8. The casts keep the fraction, which integer division would cut to 0, and the test
    // avoids 0 / 0 for an empty batch.
    m_overallBar->setValue(tasks.isEmpty() ? 0.0 : double(completed) / double(tasks.size()));
    // Starting an active QTimer begins its interval anew, so without the isActive() test updates
    // less than 40 ms apart would keep the spinners from turning.
    if (running > 0 && !m_spinnerTimer.isActive())
        m_spinnerTimer.start();
    else if (running == 0)
        m_spinnerTimer.stop();
}

void TaskListProgress::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void TaskListProgress::recolor()
{
    // Read before the local palette below, which hides the palette() method from there on. The
    // colours are set explicitly on the children, so they don't follow a theme change unless this
    // runs again.
    const QColor outline = theme::colors(palette()).outline;
    m_emptyIcon->setColor(outline);
    QPalette palette = m_emptyText->palette();
    palette.setColor(QPalette::WindowText, outline);
    m_emptyText->setPalette(palette);
}
