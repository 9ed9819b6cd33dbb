/*
 * Shows the conversion tasks, or a placeholder page while there are none. The provider holds the
 * tasks: each changed signal makes refresh() read them again, choose the page and pass them to the
 * list. Clicks on a task come back as an id and an action, which act() turns into a provider call
 * or, for reveal, a call to the platform. Leaving the page is not done here but requested through
 * signals.
 */
#include "widgets/convert/progress_panel.h"

#include "base/platform/reveal_file.h"
#include "base/support/fire_and_forget.h"
#include "models/convert_task.h"
#include "providers/convert_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/convert/panel_parts.h"
#include "widgets/convert/task_list_progress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A failed or cancelled task counts as finished, just like a completed one; any other status
// counts as still in progress.
bool finished(const ConvertProvider::TaskPtr &task)
{
    return task->status == TaskStatus::completed || task->status == TaskStatus::failed
        || task->status == TaskStatus::cancelled;
}

} // namespace

ProgressPanel::ProgressPanel(ConvertProvider &convert, QWidget *parent)
    : QWidget(parent)
    , m_convert(convert)
    , m_stack(new QStackedWidget(this))
    , m_title(panelparts::title({}, this))
    , m_newConversion(new QPushButton(QStringLiteral("새 변환"), this))
    , m_list(new TaskListProgress(this))
{
    setObjectName(QStringLiteral("progressPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("progressEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    m_tray = new IconLabel(QStringLiteral("inbox"), 56, empty);
    emptyColumn->addWidget(m_tray, 0, Qt::AlignHCenter);
    auto *emptyTitle = panelparts::title(QStringLiteral("진행 중인 작업 없음"), empty);
    emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto *emptyNote = panelparts::muted(empty);
    emptyNote->setText(QStringLiteral("파일을 선택하고 변환을 시작하세요"));
    emptyColumn->addWidget(emptyNote, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // The first page added gets index 0 and the one added below index 1. refresh() selects pages
    // by these numbers, so the order must stay.
    m_stack->addWidget(empty);

    auto *running = new QWidget(m_stack);
    auto *column = new QVBoxLayout(running);
    column->setContentsMargins(24, 16, 24, 0);
    auto *header = new QHBoxLayout;
    m_title->setObjectName(QStringLiteral("progressTitle"));
    header->addWidget(m_title);
    header->addStretch(1);
    m_newConversion->setObjectName(QStringLiteral("newConversionButton"));
    m_newConversion->setAccessibleName(m_newConversion->text());
    header->addWidget(m_newConversion);
    auto *back = new QPushButton(QStringLiteral("설정으로"), running);
    back->setObjectName(QStringLiteral("backToSettingsButton"));
    back->setAccessibleName(back->text());
    header->addWidget(back);
    column->addLayout(header);
    // The list was created as a child of the panel; it moves to the running page so that it is
    // shown and hidden with that page.
    m_list->setParent(running);
    column->addWidget(m_list, 1);
    m_stack->addWidget(running);

    connect(back, &QPushButton::clicked, this, &ProgressPanel::settingsRequested);
    // The finished tasks are cleared before the signal goes out, so a directly connected slot sees
    // the provider after the clearing.
    connect(m_newConversion, &QPushButton::clicked, this, [this] {
        m_convert.clearCompletedTasks();
        Q_EMIT newConversionStarted();
    });
    connect(m_list, &TaskListProgress::actionRequested, this, &ProgressPanel::act);
    connect(&m_convert, &ConvertProvider::changed, this, &ProgressPanel::refresh);
    // The icon is given a colour, not a palette role, so it has to be set once here and again in
    // changeEvent() when the palette changes.
    m_tray->setColor(theme::colors(palette()).outline);
    refresh();
}

void ProgressPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_tray->setColor(theme::colors(palette()).outline);
}

void ProgressPanel::act(const QString &taskId, TaskCard::Action action)
{
    // A local copy of the list, so the iterators below stay valid whatever happens to the
    // provider's own list.
    const QList<ConvertProvider::TaskPtr> tasks = m_convert.tasks();
    const auto found = std::find_if(tasks.cbegin(), tasks.cend(), [&](const auto &task) { return task->id == taskId; });
    // The task may have left the provider since its card was drawn; the action is then dropped
    // silently.
    if (found == tasks.cend())
        return;
    const ConvertProvider::TaskPtr task = *found;
    switch (action) {
    case TaskCard::Action::cancel:
        // Cancelling and retrying are started without waiting for them to end. The panel shows
        // their effect when the provider next emits changed.
        fireAndForget(m_convert.cancelTask(task), "ProgressPanel.cancelTask");
        break;
    case TaskCard::Action::retry:
        fireAndForget(m_convert.retryTask(task), "ProgressPanel.retryTask");
        break;
    case TaskCard::Action::remove:
        m_convert.removeTask(task);
        break;
    case TaskCard::Action::reveal:
        platform::revealFile(task->outputPath);
        break;
    case TaskCard::Action::pause:
    case TaskCard::Action::resume:
        break; // the conversion list offers neither
    }
}

void ProgressPanel::refresh()
{
    const QList<ConvertProvider::TaskPtr> tasks = m_convert.tasks();
    // Runs on every change, so the panel falls back to the placeholder as soon as the last task is
    // gone.
    m_stack->setCurrentIndex(tasks.isEmpty() ? 0 : 1);
    // One unfinished task is enough to make this false. For an empty list all_of() is true, but
    // the title and button it controls are then on the page that is not shown.
    const bool allFinished = std::all_of(tasks.cbegin(), tasks.cend(), finished);
    m_title->setText(allFinished ? QStringLiteral("변환 완료") : QStringLiteral("변환 진행 중"));
    // Offered only when nothing is still in progress, so the clearing it triggers can't be started
    // in the middle of a conversion.
    m_newConversion->setVisible(allFinished);
    m_list->setTasks(tasks);
}
