/*
 * Shows the task queue as a filterable list whose rows can be dragged, or a hint when the queue is
 * empty. Actions on cards, filter choices and moves are passed to QueueProvider, and its changed
 * signal leads to refresh, which copies the filtered tasks into the model behind the list. The
 * page itself keeps only the chosen filter.
 */
#include "pages/queue_page.h"

#include "base/support/fire_and_forget.h"
#include "context/app_context.h"
#include "providers/queue_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/rows/row_list_view.h"
#include "widgets/common/tasks/task_card.h"
#include "widgets/common/tasks/task_list_model.h"
#include "widgets/queue/queue_filter_tabs.h"
#include "widgets/queue/queue_header.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QWidget *makeEmptyView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("queueEmptyView"));
    auto *column = new QVBoxLayout(view);
    column->setSpacing(10);
    column->addStretch(1);
    auto *tray = new IconLabel(QStringLiteral("inbox"), 80, view);
    // Half of the placeholder colour's strength, set as a fixed colour taken from the palette at
    // creation.
    QColor faded = view->palette().color(QPalette::PlaceholderText);
    faded.setAlphaF(0.5f);
    tray->setColor(faded);
    column->addWidget(tray, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("작업 큐가 비어 있습니다"), view);
    title->setObjectName(QStringLiteral("queueEmptyTitle"));
    QFont large = title->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    large.setWeight(QFont::DemiBold);
    title->setFont(large);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(QStringLiteral("변환 페이지에서 파일을 추가하세요"), view);
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}
} // namespace

QueuePage::QueuePage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_queue(context.providers().get<QueueProvider>())
    , m_views(new QStackedWidget(this))
    , m_header(new QueueHeader(this))
    , m_tabs(new QueueFilterTabs(this))
    , m_model(new TaskListModel(this))
{
    setObjectName(QStringLiteral("queuePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);
    m_views->addWidget(makeEmptyView(m_views));

    auto *batch = new QWidget(m_views);
    batch->setObjectName(QStringLiteral("queueBatchView"));
    auto *column = new QVBoxLayout(batch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header and tabs were created on the page itself; they move into the batch view so that
    // they disappear with it when the queue is empty.
    m_header->setParent(batch);
    m_tabs->setParent(batch);
    column->addWidget(m_header);
    column->addWidget(m_tabs);
    // The list calls this function to make a card for a row. The handler uses the id sent with the
    // signal rather than one captured here, so it does not depend on which task the card showed
    // when it was made.
    m_list = new RowListView(
        [this](QWidget *rowParent) {
            auto *card = new TaskCard(TaskCard::Kind::batchList, rowParent);
            connect(card, &TaskCard::actionRequested, this, [this](const QString &id, TaskCard::Action action) {
                switch (action) {
                case TaskCard::Action::pause:
                    m_queue.pauseTask(id);
                    break;
                case TaskCard::Action::resume:
                    m_queue.resumeTask(id);
                    break;
                case TaskCard::Action::retry:
                    m_queue.retryTask(id);
                    break;
                case TaskCard::Action::cancel:
                    // Cancelling is the one action here that returns a coroutine, so it is started
                    // without waiting for its end.
                    fireAndForget(m_queue.cancelTask(id), "QueuePage.cancelTask");
                    break;
                case TaskCard::Action::remove:
                case TaskCard::Action::reveal:
                    break; // the batch list offers neither
                }
            });
            return card;
        },
        batch);
    m_list->setObjectName(QStringLiteral("taskList"));
    m_list->setModel(m_model);
    m_list->setRowMargins(QMargins(24, 8, 24, 16));
    column->addWidget(m_list, 1);
    m_noMatch = new QLabel(QStringLiteral("해당 상태의 작업이 없습니다"), batch);
    m_noMatch->setObjectName(QStringLiteral("queueNoMatch"));
    m_noMatch->setForegroundRole(QPalette::PlaceholderText);
    // Has the same stretch as the list. refresh shows exactly one of the two, and that one fills
    // the space.
    column->addWidget(m_noMatch, 1, Qt::AlignCenter);
    m_views->addWidget(batch);

    connect(m_tabs, &QueueFilterTabs::filterRequested, this, &QueuePage::chooseFilter);
    connect(m_list, &RowListView::moveRequested, this, &QueuePage::onMoveRequested);
    connect(&m_queue, &QueueProvider::changed, this, &QueuePage::refresh);
    refresh();
}

// The filter is stored before the provider is told, because the resulting refresh sets the tabs
// from m_selectedFilter and would otherwise put the old choice back.
void QueuePage::chooseFilter(std::optional<TaskStatus> filter)
{
    m_selectedFilter = filter;
    m_tabs->setSelected(filter);
    m_queue.setStatusFilter(filter); // notifies, which refreshes the list
    refresh();
}

// Moving row 1 to gap 3 ends at index 2, since lifting the row closes a gap above the target;
// moving row 3 to gap 1 ends at 1. Gaps 1 and 2 both leave row 1 where it is.
void QueuePage::onMoveRequested(int from, int slot)
{
    // Only a waiting task has a place in the queue to change; the model lets no other be
    // lifted, and this holds the line should a move arrive another way.
    if (m_model->statusAt(from) != TaskStatus::queued)
        return;
    // The view counts gaps before the move; the queue wants the index the task ends at.
    m_queue.reorderTask(from, slot > from ? slot - 1 : slot);
}

void QueuePage::refresh()
{
    // Tests the whole queue, not the filtered tasks: a filter that matches nothing keeps the tabs
    // in view, so the user can choose another.
    const bool empty = m_queue.isEmpty();
    m_views->setCurrentIndex(empty ? 0 : 1);
    if (empty) {
        // Drops the old rows, so none remain in the hidden list.
        m_model->setTasks({});
        return;
    }
    m_header->refresh(m_queue);
    m_tabs->setSelected(m_selectedFilter);
    const auto tasks = m_queue.filteredTasks();
    m_model->setTasks(tasks);
    m_list->setVisible(!tasks.isEmpty());
    m_noMatch->setVisible(tasks.isEmpty());
}
