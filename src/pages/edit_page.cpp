/*
 * Shows a prompt with a drop zone, or five edit panels under a row of tabs, depending on whether
 * EditProvider has a current file. A panel asks for an edit by signal; start calls the matching
 * provider method, and follow waits for its task. Meanwhile m_running lists the operations under
 * way, and m_ended then maps the finished task's id to its operation, so the outcome bar can name
 * it. The provider's changed signal runs refresh, which brings the views, tabs, panels and outcome
 * bar in line with the current state.
 */
#include "pages/edit_page.h"

#include "base/platform/reveal_file.h"
#include "base/support/fire_and_forget.h"
#include "context/app_context.h"
#include "providers/edit_provider.h"
#include "providers/thumbnail_provider.h"
#include "providers/trim_preview_provider.h"
#include "widgets/common/chip_row.h"
#include "widgets/common/choice_accessibility.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/icons.h"
#include "widgets/common/media_files.h"
#include "widgets/common/option_chip.h"
#include "widgets/edit/edit_outcome_bar.h"
#include "widgets/edit/edit_panel_parts.h"
#include "widgets/edit/merge_panel.h"
#include "widgets/edit/resize_panel.h"
#include "widgets/edit/rotate_flip_panel.h"
#include "widgets/edit/speed_panel.h"
#include "widgets/edit/trim_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The three lists run in parallel, and their order must match the order in which makeFileView adds
// the panels: index 2 is the title, object name and icon of the resize tab and also the position
// of m_resize in m_tabs.
const QStringList kTabTitles{QStringLiteral("트리밍"), QStringLiteral("회전/뒤집기"), QStringLiteral("해상도"),
                             QStringLiteral("속도"), QStringLiteral("병합")};
const QStringList kTabNames{QStringLiteral("trimTab"), QStringLiteral("rotateFlipTab"), QStringLiteral("resizeTab"),
                            QStringLiteral("speedTab"), QStringLiteral("mergeTab")};
const QStringList kTabIcons{QStringLiteral("content_cut"), QStringLiteral("rotate_right"),
                            QStringLiteral("aspect_ratio"), QStringLiteral("speed"), QStringLiteral("call_merge")};

// The operation as the outcome line names it.
QString operationName(std::optional<EditPage::Operation> operation)
{
    if (!operation)
        return QStringLiteral("편집");
    switch (*operation) {
    case EditPage::Operation::trim:
        return QStringLiteral("트리밍");
    case EditPage::Operation::rotate:
        return QStringLiteral("회전");
    case EditPage::Operation::flip:
        return QStringLiteral("뒤집기");
    case EditPage::Operation::resize:
        return QStringLiteral("해상도 변경");
    case EditPage::Operation::speed:
        return QStringLiteral("속도 변경");
    case EditPage::Operation::merge:
        return QStringLiteral("병합");
    }
    // Values without a case get the general word. With no default label, a compiler can warn when
    // an operation is added but not named here.
    return QStringLiteral("편집");
}

} // namespace

EditPage::EditPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_edit(context.providers().get<EditProvider>())
    , m_openFile(new QAction(QStringLiteral("파일 열기"), this))
{
    setObjectName(QStringLiteral("editPage"));
    m_openFile->setObjectName(QStringLiteral("openFileCommand"));
    m_openFile->setShortcut(QKeySequence::Open);
    addAction(m_openFile);
    connect(m_openFile, &QAction::triggered, this, &EditPage::openFile);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_views = new QStackedWidget(this);
    m_views->setObjectName(QStringLiteral("editViews"));
    // refresh picks the view by number, so the order matters: 0 without a file, 1 with one.
    m_views->addWidget(makeNoFileView());
    m_views->addWidget(makeFileView());
    layout->addWidget(m_views, 1);

    auto *outcomeArea = new QHBoxLayout;
    outcomeArea->setContentsMargins(28, 0, 28, 16);
    m_outcome = new EditOutcomeBar(this);
    outcomeArea->addWidget(m_outcome);
    layout->addLayout(outcomeArea);

    connect(m_outcome, &EditOutcomeBar::cancelRequested, this,
            [this] { fireAndForget(m_edit.cancel(), "EditPage.cancel"); });
    connect(m_outcome, &EditOutcomeBar::revealRequested, this, &platform::revealFile);
    connect(&m_edit, &EditProvider::changed, this, &EditPage::refresh);
    // Has to come after the views and the outcome bar are built, because refresh uses all five
    // panels and m_outcome without checking them.
    refresh();
}

QWidget *EditPage::makeNoFileView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("noFileView"));
    auto *column = new QVBoxLayout(view);
    column->setSpacing(12);
    column->addStretch(1);
    auto *film = new IconLabel(QStringLiteral("movie"), 80, view);
    film->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(film, 0, Qt::AlignHCenter);
    auto *prompt = new QLabel(QStringLiteral("편집할 파일을 선택하세요"), view);
    QFont large = prompt->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    large.setWeight(QFont::DemiBold);
    prompt->setFont(large);
    column->addWidget(prompt, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    // The handler below takes paths.first(), which needs a list of at least one path.
    auto *zone = new DropZone(DropZone::Picker::single, view);
    zone->setObjectName(QStringLiteral("openDropZone"));
    zone->setFixedWidth(400);
    zone->setMinimumHeight(200);
    column->addWidget(zone, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Several files may arrive; the first is the one to edit.
    connect(zone, &DropZone::filesChosen, this,
            [this](const QStringList &paths) { m_edit.setCurrentFile(paths.first()); });
    return view;
}

QWidget *EditPage::makeFileView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("fileView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabChips = new ChipRow(view, choiceaccessibility::Kind::pageTab, ChipRow::Flow::line);
    m_tabChips->setObjectName(QStringLiteral("editTabBar"));
    m_tabChips->setFilled(true);
    m_tabChips->setContentsMargins(28, 14, 28, 12);
    for (int i = 0; i < kTabTitles.size(); ++i)
        m_tabChips->addChip(kTabTitles[i], kTabNames[i])->setIconName(kTabIcons[i]);
    // A click changes no widget here: setSelectedTab stores the index, and refresh then moves both
    // the chip row and the stack to it.
    connect(m_tabChips, &ChipRow::chosen, this, &EditPage::setSelectedTab);
    column->addWidget(m_tabChips);
    auto *divider = new QFrame(view);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    column->addWidget(divider);

    m_tabs = new QStackedWidget(view);
    m_tabs->setObjectName(QStringLiteral("editTabs"));
    m_trim = new TrimPanel(m_edit, m_tabs);
    m_trim->setPreviews(&m_context.providers().get<TrimPreviewProvider>());
    m_rotateFlip = new RotateFlipPanel(m_edit, m_tabs);
    m_resize = new ResizePanel(m_edit, m_tabs);
    m_speed = new SpeedPanel(m_edit, m_tabs);
    m_merge = new MergePanel(m_edit, m_tabs);
    m_merge->setThumbnails(&m_context.providers().get<ThumbnailProvider>());
    // The panels have different pointer types, so the list's element type is spelled out; a bare
    // braced list could not be deduced.
    for (QWidget *panel : std::initializer_list<QWidget *>{m_trim, m_rotateFlip, m_resize, m_speed, m_merge})
        m_tabs->addWidget(panel);
    column->addWidget(m_tabs, 1);

    connect(m_trim, &TrimPanel::applyRequested, this, [this] { start(Operation::trim); });
    // Rotating and flipping share one panel but count as separate operations, so an operation
    // cannot be derived from the tab index.
    connect(m_rotateFlip, &RotateFlipPanel::rotateRequested, this, [this] { start(Operation::rotate); });
    connect(m_rotateFlip, &RotateFlipPanel::flipRequested, this, [this] { start(Operation::flip); });
    connect(m_resize, &ResizePanel::applyRequested, this, [this] { start(Operation::resize); });
    connect(m_speed, &SpeedPanel::applyRequested, this, [this] { start(Operation::speed); });
    connect(m_merge, &MergePanel::applyRequested, this, [this] { start(Operation::merge); });
    connect(m_merge, &MergePanel::reencodeRequested, this, [this] { start(Operation::merge, MergeMode::reencode); });
    return view;
}

void EditPage::openFile()
{
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 열기"),
                                                           mediafiles::commonPickerFilter(), false);
    if (picked.failure) {
        Dialogs::current().alert(this, QStringLiteral("description"), QStringLiteral("파일 선택 실패"),
                                 QStringLiteral("파일을 선택하는 중 오류가 발생했습니다.\n") + *picked.failure);
        return;
    }
    if (!picked.paths.isEmpty() && !picked.paths.first().isEmpty())
        m_edit.setCurrentFile(picked.paths.first());
}

// With five titles, 0 to 4 are accepted and anything else leaves the tab as it was. The choice is
// kept while no file is open and applies once the file view appears.
void EditPage::setSelectedTab(int index)
{
    if (index < 0 || index >= kTabTitles.size())
        return;
    m_selectedTab = index;
    refresh();
}

void EditPage::start(Operation operation, MergeMode merge)
{
    // Known before the edit starts: the state announces the running edit from within the call.
    m_running.append(operation);
    // The lambda is called on the spot to choose one task for the operation. The merge mode
    // matters for a merge alone; the other operations ignore it.
    QCoro::Task<EditProvider::TaskPtr> edit = [&] {
        switch (operation) {
        case Operation::trim:
            return m_edit.executeTrim();
        case Operation::rotate:
            return m_edit.executeRotate();
        case Operation::flip:
            return m_edit.executeFlip();
        case Operation::resize:
            return m_edit.executeResize();
        case Operation::speed:
            return m_edit.executeSpeedChange();
        case Operation::merge:
            break;
        }
        return m_edit.executeMerge(merge);
    }();
    // The task is moved into follow's by-value parameter, so the coroutine owns it; a reference to
    // this local would dangle once start returns.
    fireAndForget(follow(operation, std::move(edit)), "EditPage.edit");
}

QCoro::Task<> EditPage::follow(Operation operation, QCoro::Task<EditProvider::TaskPtr> edit)
{
    // The page may be destroyed while the edit runs. The pointer then reads null, and the
    // coroutine ends before it touches a member.
    QPointer guard(this);
    const EditProvider::TaskPtr task = co_await std::move(edit);
    if (!guard)
        co_return;
    // Removes a single entry: if two trims are under way, the one still running stays listed.
    m_running.removeOne(operation);
    if (task)
        m_ended.insert(task->id, operation);
    // A changed signal handled before this point finds no entry in m_ended and shows the general
    // name. Drawing the outcome again, now that the id is recorded, puts the operation's own name
    // there.
    refreshOutcome();
}

void EditPage::refresh()
{
    const bool hasFile = m_edit.currentFile().has_value();
    m_views->setCurrentIndex(hasFile ? 1 : 0);
    m_tabChips->setCurrentIndex(m_selectedTab);
    m_tabs->setCurrentIndex(m_selectedTab);
    m_trim->refresh();
    m_rotateFlip->refresh();
    m_resize->refresh();
    m_speed->refresh();
    m_merge->refresh();
    refreshOutcome();
}

// A running edit takes precedence over the last result, which shows once nothing runs; with
// neither, the bar is cleared.
void EditPage::refreshOutcome()
{
    if (m_edit.isRunning()) {
        // The latest operation started is the one named. If the provider is running while
        // m_running is empty, the general word stands in.
        QString text = operationName(m_running.isEmpty() ? std::nullopt : std::optional(m_running.last()))
            + QStringLiteral(" 중...");
        // With trim and then speed under way, the text is "속도 변경 중... (외 1개)": the last one named,
        // the other counted.
        if (m_running.size() > 1)
            text += QStringLiteral(" (외 %1개)").arg(m_running.size() - 1);
        m_outcome->showRunning(text, m_edit.progress());
        return;
    }
    const EditProvider::TaskPtr &last = m_edit.lastResult();
    if (!last) {
        m_outcome->clear();
        return;
    }
    // The id is looked up with contains first because value() would return a default Operation for
    // an unknown id, and so a name that may not be the right one.
    const QString name = operationName(m_ended.contains(last->id) ? std::optional(m_ended.value(last->id))
                                                                  : std::nullopt);
    // Cancellation is tested before failure, so a cancelled task that also carries an error text
    // is still shown as cancelled.
    if (last->succeeded)
        m_outcome->showSucceeded(name + QStringLiteral(" 완료"), last->outputPath);
    else if (last->cancelled)
        m_outcome->showCancelled(name + QStringLiteral(" 취소됨"));
    else
        m_outcome->showFailed(name + QStringLiteral(" 실패"), last->error.value_or(QStringLiteral("알 수 없는 오류")));
}
