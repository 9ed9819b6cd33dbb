/*
 * Shows one task of a TaskListModel and reports the buttons pressed on it. The constructor builds
 * the child widgets once; bind() then reads the row's roles and only shows, hides and refills
 * those widgets, so a card can be bound again, to the same task or to another. offers() decides
 * from kind and status which buttons are visible, and a click emits actionRequested() with the id
 * of the task bound last. The error is kept whole in m_errorText, because fitError() fits it anew
 * whenever the label's size changes.
 */
#include "widgets/common/tasks/task_card.h"

#include "base/platform/reveal_file.h"
#include "models/enum_attributes.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/rows/display_file_name.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/rows/fit_lines.h"
#include "widgets/common/spinner.h"
#include "widgets/common/tasks/remaining_time.h"
#include "widgets/common/tasks/task_list_model.h"
#include "widgets/common/tasks/task_status_icon.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct ActionLook
{
    const char *icon;
    QString tooltip;
    const char *objectName;
};

// Only retry looks different in the two lists; the object names are the same in both, so a button
// is found by the same name whichever list holds it.
ActionLook lookOf(TaskCard::Kind kind, TaskCard::Action action)
{
    const bool batch = kind == TaskCard::Kind::batchList;
    switch (action) {
    case TaskCard::Action::pause:
        return {"pause", QStringLiteral("일시정지"), "pauseTaskButton"};
    case TaskCard::Action::resume:
        return {"play_arrow", QStringLiteral("재개"), "resumeTaskButton"};
    case TaskCard::Action::cancel:
        return {"close", QStringLiteral("취소"), "cancelTaskButton"};
    case TaskCard::Action::retry:
        return {batch ? "restart_alt" : "refresh", batch ? QStringLiteral("다시 시도") : QStringLiteral("재시도"),
                "retryTaskButton"};
    case TaskCard::Action::remove:
        return {"delete", QStringLiteral("제거"), "removeTaskButton"};
    case TaskCard::Action::reveal:
        return {"folder_open", platform::fileManagerName() + QStringLiteral("에서 보기"), "revealTaskButton"};
    }
    return {};
}

// This is also the order of the buttons from left to right. The constructor creates no others, so
// an action missing here never appears on that kind of card.
QList<TaskCard::Action> actionsOf(TaskCard::Kind kind)
{
    using A = TaskCard::Action;
    if (kind == TaskCard::Kind::batchList)
        return {A::pause, A::resume, A::retry, A::cancel};
    return {A::cancel, A::retry, A::remove, A::reveal};
}

// Accessible names and descriptions announce every change to assistive technology, even an
// unchanged one; a progress tick must not announce the card's buttons again.
void setAccessibleNameOf(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void shrink(QLabel *label)
{
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.88);
    label->setFont(font);
}

} // namespace

// The kind is asked first, then the status. A queued task, for example, can be cancelled in the
// batch list, while the progress list offers remove for it, since cancel there needs a running
// task.
bool TaskCard::offers(Kind kind, Action action, TaskStatus status)
{
    const bool running = status == TaskStatus::running;
    const bool ended = status == TaskStatus::failed || status == TaskStatus::cancelled;
    if (!actionsOf(kind).contains(action))
        return false;
    switch (action) {
    case Action::pause:
        return running;
    case Action::resume:
        return status == TaskStatus::paused;
    case Action::cancel:
        // The batch list can also take a waiting or paused task out of the queue.
        return running
            || (kind == Kind::batchList
                && (status == TaskStatus::pending || status == TaskStatus::queued || status == TaskStatus::paused));
    case Action::retry:
        return ended;
    case Action::remove:
        return !running;
    case Action::reveal:
        return status == TaskStatus::completed;
    }
    return false;
}

// m_progressArea has to be declared before the bar and labels that take it as their parent, since
// members are initialised in declaration order. Filling the texts and choosing the visible parts
// is left to bind().
TaskCard::TaskCard(Kind kind, QWidget *parent)
    : RowWidget(parent)
    , m_kind(kind)
    , m_icon(new TaskStatusIcon(this, kind == Kind::batchList ? 24 : 20))
    , m_spinner(new Spinner(20, this))
    , m_name(new ElidedLabel(this))
    , m_output(new ElidedLabel(this))
    , m_progressArea(new QWidget(this))
    , m_progress(new ProgressBar(m_progressArea))
    , m_percent(new QLabel(m_progressArea))
    , m_stage(new ElidedLabel(m_progressArea))
    , m_remaining(new QLabel(m_progressArea))
    , m_error(new QLabel(this))
    , m_statusText(new QLabel(this))
    , m_notes(new QLabel(this))
{
    setObjectName(QStringLiteral("taskCard"));
    // The card takes focus so the keyboard can reach it, and move a waiting task (Alt+↑/↓).
    setFocusPolicy(Qt::StrongFocus);
    // Keeps the spinner's own timer stopped even while it is shown; it turns only through
    // advanceSpinner().
    m_spinner->setDrivenExternally(true);
    m_icon->setObjectName(QStringLiteral("taskStatusIcon"));
    m_name->setObjectName(QStringLiteral("taskName"));
    m_output->setObjectName(QStringLiteral("taskOutput"));
    m_progress->setObjectName(QStringLiteral("taskBar"));
    m_percent->setObjectName(QStringLiteral("taskPercent"));
    m_stage->setObjectName(QStringLiteral("taskStage"));
    m_remaining->setObjectName(QStringLiteral("taskRemaining"));
    m_error->setObjectName(QStringLiteral("taskError"));
    m_statusText->setObjectName(QStringLiteral("taskStatusText"));
    m_notes->setObjectName(QStringLiteral("taskNotes"));

    QFont bold = m_name->font();
    bold.setWeight(QFont::DemiBold);
    m_name->setFont(bold);
    for (QLabel *label : {static_cast<QLabel *>(m_output), m_percent, static_cast<QLabel *>(m_stage), m_remaining,
                          m_error, m_statusText, m_notes})
        shrink(label);
    for (QLabel *label : {static_cast<QLabel *>(m_output), m_percent, static_cast<QLabel *>(m_stage), m_remaining,
                          m_statusText, m_notes})
        label->setForegroundRole(QPalette::PlaceholderText);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    // The label's width changes with the layout and not only with bind(), so a resize has to
    // trigger a new fit.
    m_error->installEventFilter(this);
    m_notes->setWordWrap(true);
    m_notes->setTextFormat(Qt::PlainText);
    // Fixed sizes keep a progress tick inside the card: a label whose size may change asks
    // every layout above it, up to the whole list, to lay out again.
    const QFontMetrics small(m_percent->font());
    // Measured in the shrunk font, so shrink() must have run before. "100.0%" is the longest
    // percentage a progress of 0 to 1 gives, and the 8 pixels are spare room.
    m_percent->setFixedSize(small.horizontalAdvance(QStringLiteral("100.0%")) + 8, small.height());
    m_remaining->setFixedSize(small.horizontalAdvance(QStringLiteral("남은 시간: 59분 59초")) + 12, small.height());
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stage->setFixedHeight(small.height());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_spinner, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(m_name);
    names->addWidget(m_output);
    texts->addLayout(names);
    // Giving this layout to m_progressArea lets bind() hide the bar and its figures with one call.
    auto *progressColumn = new QVBoxLayout(m_progressArea);
    progressColumn->setContentsMargins(0, 2, 0, 0);
    progressColumn->setSpacing(4);
    progressColumn->addWidget(m_progress);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(8);
    figures->addWidget(m_percent);
    figures->addWidget(m_stage, 1);
    figures->addWidget(m_remaining);
    progressColumn->addLayout(figures);
    texts->addWidget(m_progressArea);
    texts->addWidget(m_error);
    texts->addWidget(m_statusText);
    texts->addWidget(m_notes);
    layout->addLayout(texts, 1);
    for (Action action : actionsOf(kind)) {
        IconButton *button = actionButton(action);
        m_actions.append({action, button});
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    recolor();
}

IconButton *TaskCard::actionButton(Action action)
{
    const ActionLook look = lookOf(m_kind, action);
    auto *button = new IconButton(QString::fromLatin1(look.icon), look.tooltip, this, 18);
    button->setObjectName(QString::fromLatin1(look.objectName));
    // The id is read at the time of the click, so after a rebind the signal names the task shown
    // now.
    connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT actionRequested(m_taskId, action); });
    return button;
}

// Sets the visibility of each optional part on every call, so nothing shown for an earlier task or
// status stays behind. A hidden label may keep old text; it is filled again in the same call that
// shows it.
void TaskCard::bind(const QModelIndex &index)
{
    const bool batch = m_kind == Kind::batchList;
    m_taskId = index.data(TaskListModel::TaskIdRole).toString();
    m_status = static_cast<TaskStatus>(index.data(TaskListModel::StatusRole).toInt());
    const double progress = index.data(TaskListModel::ProgressRole).toDouble();
    const QString name = displayFileName(index.data(TaskListModel::InputPathRole).toString());
    const QString output = index.data(TaskListModel::OutputPathRole).toString();
    const bool running = m_status == TaskStatus::running;
    const bool failed = m_status == TaskStatus::failed;

    m_icon->setStatus(m_status, progress);
    // The progress list turns a spinner while a task runs; the batch list fills a ring.
    m_spinner->setVisible(running && !batch);
    // Exactly one of symbol and spinner is meant to show: the spinner for a running task in the
    // progress list, the symbol otherwise.
    m_icon->setVisible(!running || batch);
    setAccessibleNameOf(m_icon, quorvel::label(m_status));
    m_name->setFullText(name);
    // A file refused before it became a conversion has no output to name.
    m_output->setVisible(!batch && !output.isEmpty());
    m_output->setFullText(QStringLiteral("결과: ") + displayFileName(output));

    // Collects the accessible description. A running task, a shown error and the batch list's
    // status text exclude each other, so at most one of them fills it; a completed task in the
    // progress list leaves it empty.
    QString line;
    m_progressArea->setVisible(running);
    if (running) {
        m_progress->setValue(progress);
        // A progress of 0.456 reads "46%" in the batch list and "45.6%" in the progress list.
        m_percent->setText(batch ? QStringLiteral("%1%").arg(std::lround(progress * 100))
                                 : QStringLiteral("%1%").arg(progress * 100.0, 0, 'f', 1));
        // An unset estimate arrives as an invalid variant, which toLongLong() turns into 0;
        // without the isValid() test it would read as no seconds left.
        const QVariant remaining = index.data(TaskListModel::RemainingRole);
        // Past its estimate (a negative remaining time) a task says nothing rather than nonsense.
        const bool known = remaining.isValid() && remaining.toLongLong() >= 0;
        m_remaining->setText(known ? QStringLiteral("남은 시간: ")
                                     + formatRemainingTime(std::chrono::microseconds{remaining.toLongLong()},
                                                           batch ? TimeUnits::letters : TimeUnits::words)
                                   : QString());
        m_remaining->setVisible(known);
        m_stage->setFullText(batch ? QString() : index.data(TaskListModel::StageRole).toString());
        line = m_percent->text() + (known ? QStringLiteral(", ") + m_remaining->text() : QString());
    }

    const QVariant error = index.data(TaskListModel::ErrorRole);
    const bool hasError = error.isValid() && !error.toString().isEmpty();
    // The batch list always says why a task failed; the progress list only when it knows.
    const bool showsError = failed && (batch || hasError);
    m_error->setVisible(showsError);
    // Cleared even when no error is shown, so a later resize of the label finds nothing to fit
    // instead of the former task's message.
    m_errorText.clear();
    if (showsError) {
        m_errorText = hasError ? error.toString() : QStringLiteral("알 수 없는 오류");
        // Line breaks become spaces, so the message is one running text in the tooltip and the
        // accessible name, and before it is fitted to the label.
        m_errorText.replace(QLatin1Char('\n'), QLatin1Char(' '));
        fitError();
        m_error->setToolTip(m_errorText);
        setAccessibleNameOf(m_error, m_errorText);
        line = m_errorText;
    }

    const bool showsStatus = batch && !running && !failed;
    m_statusText->setVisible(showsStatus);
    if (showsStatus) {
        m_statusText->setText(quorvel::label(m_status));
        line = m_statusText->text();
    }

    // What a finished conversion should tell beyond its status: the size reached against a
    // target, a fallback to the software encoder.
    const QStringList notes = index.data(TaskListModel::NotesRole).toStringList();
    // A cancelled or unfinished task shows no notes, even if it has some.
    const bool showsNotes = (m_status == TaskStatus::completed || failed) && !notes.isEmpty();
    m_notes->setVisible(showsNotes);
    if (showsNotes) {
        m_notes->setText(notes.join(QLatin1Char('\n')));
        setAccessibleNameOf(m_notes, notes.join(QLatin1Char(' ')));
    }

    for (const auto &[action, button] : std::as_const(m_actions)) {
        button->setVisible(offers(m_kind, action, m_status));
        // The file name tells the same button on different cards apart for assistive technology,
        // as in "취소: clip.mp4".
        setAccessibleNameOf(button, button->toolTip() + QStringLiteral(": ") + name);
    }
    setAccessibleNameOf(this, name + QStringLiteral(", ") + quorvel::label(m_status));
    if (accessibleDescription() != line)
        setAccessibleDescription(line);
    // Follows the model's flags: TaskListModel marks a row draggable only while its task is queued
    // and the list is reorderable.
    const Qt::CursorShape cursor = index.flags().testFlag(Qt::ItemIsDragEnabled) ? Qt::OpenHandCursor : Qt::ArrowCursor;
    if (this->cursor().shape() != cursor)
        setCursor(cursor);
}

// Does nothing unless the spinner is visible, which bind() allows only for a running task in the
// progress list, so a call on a card in another state has no effect.
void TaskCard::advanceSpinner()
{
    if (m_spinner->isVisible())
        m_spinner->advance();
}

// recolor() changes the error label's palette and not the card's, so it does not set off another
// palette change here.
void TaskCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        recolor();
    RowWidget::changeEvent(event);
}

bool TaskCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_error && event->type() == QEvent::Resize)
        fitError();
    return RowWidget::eventFilter(watched, event);
}

// Once set on the label, this colour no longer follows the card's palette, so it has to be set
// again after each palette change.
void TaskCard::recolor()
{
    QPalette p = m_error->palette();
    p.setColor(QPalette::WindowText, theme::colors(palette()).error);
    m_error->setPalette(p);
}

// The batch list keeps the error to one line, the progress list to two, at the width the card
// has now.
void TaskCard::fitError()
{
    if (m_errorText.isEmpty())
        return;
    // A label narrower than 80 pixels is fitted as if it were 80: a width of 30 gives 80, and 200
    // stays 200. The text comes from m_errorText and not from the label, so each fit starts from
    // the whole message.
    const int room = std::max(80, m_error->width());
    m_error->setText(fitLines(m_errorText, m_error->font(), room, m_kind == Kind::batchList ? 1 : 2));
}
