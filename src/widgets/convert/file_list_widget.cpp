/*
 * Puts together the file list panel: a toolbar with the search field, a stack of three pages and a
 * status line. User actions go to the FileListProvider, and the widgets are not adjusted on the
 * spot; the provider's changed signal leads to refresh(), which sets them all from the state. The
 * rows themselves follow through the model, which listens to the same signal. Delegate signals,
 * toolbar buttons and key commands therefore end in the same provider calls.
 */
#include "widgets/convert/file_list_widget.h"

#include "base/support/fire_and_forget.h"
#include "providers/file_list_provider.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/spinner.h"
#include "widgets/common/theme.h"
#include "widgets/convert/file_list_item.h"
#include "widgets/convert/file_list_model.h"
#include "widgets/convert/media_text.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct SortEntry
{
    SortOption option;
    const char *text;
    bool dividerBefore;
};

// The menu shows the entries in this order, in pairs of ascending and descending; the flag puts a
// separator before each pair but the first.
const SortEntry kSortEntries[] = {
    {SortOption::name, "이름 (오름차순)", false},    {SortOption::nameDesc, "이름 (내림차순)", false},
    {SortOption::date, "날짜 (오름차순)", true},     {SortOption::dateDesc, "날짜 (내림차순)", false},
    {SortOption::size, "크기 (오름차순)", true},     {SortOption::sizeDesc, "크기 (내림차순)", false},
    {SortOption::duration, "길이 (오름차순)", true}, {SortOption::durationDesc, "길이 (내림차순)", false},
};

// The values are used as indexes of m_stack, so they must keep the order in which the constructor
// adds the pages.
enum Page { dropPage, noResultPage, listPage };

// The colour is chosen by palette role, so these labels follow a theme change without help from
// recolor().
QLabel *mutedLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// Creating the model in the initializer list connects it to the provider's changed signal before
// this widget connects refresh(). Qt calls slots in the order they were connected, so refresh()
// finds the model's row count already up to date.
FileListWidget::FileListWidget(FileListProvider &files, QWidget *parent)
    : QWidget(parent)
    , m_files(files)
    , m_model(new FileListModel(files, this))
    , m_delegate(new FileListItemDelegate(this))
{
    setObjectName(QStringLiteral("fileListWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);
    // The field has to exist before buildToolbar() is called, which places it between the buttons.
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("fileSearch"));
    m_search->setPlaceholderText(QStringLiteral("파일 검색..."));
    m_search->setAccessibleName(QStringLiteral("파일 검색"));
    m_searchIcon = new QAction(this);
    m_search->addAction(m_searchIcon, QLineEdit::LeadingPosition);
    m_clearSearch = new QAction(this);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->setToolTip(QStringLiteral("검색어 지우기"));
    m_search->addAction(m_clearSearch, QLineEdit::TrailingPosition);
    // The field shows each action as a small button of its own; screen readers name it.
    m_searchIcon->setText(QStringLiteral("검색"));
    m_clearSearch->setText(m_clearSearch->toolTip());
    // An action's associated objects include the line edit as well as its inner button. The field
    // is skipped so that it keeps the accessible name given above.
    for (QAction *action : {m_searchIcon, m_clearSearch})
        for (QObject *shown : action->associatedObjects())
            if (auto *button = qobject_cast<QWidget *>(shown); button && button != m_search)
                button->setAccessibleName(action->text());
    // textEdited comes from typing only, not from setText(), so the text that refresh() writes
    // into the field is not sent back as a new query.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_files.setSearchQuery(text); });
    connect(m_clearSearch, &QAction::triggered, this, [this] {
        // Clearing by code emits no textEdited, so the state has to be told separately.
        m_search->clear();
        m_files.setSearchQuery(QString());
    });
    // The search sits between the list's buttons: one row instead of two leaves room for a
    // fourth file in the smallest window.
    column->addWidget(buildToolbar());

    m_stack = new QStackedWidget(this);
    m_dropZone = new DropZone(DropZone::Picker::multiple, m_stack);
    m_dropZone->setObjectName(QStringLiteral("listDropZone"));
    connect(m_dropZone, &DropZone::filesChosen, this,
            [this](const QStringList &paths) { fireAndForget(m_files.addFiles(paths), "FileListWidget.addFiles"); });
    m_stack->addWidget(m_dropZone);

    auto *noResult = new QWidget(m_stack);
    noResult->setObjectName(QStringLiteral("noSearchResult"));
    auto *noResultColumn = new QVBoxLayout(noResult);
    noResultColumn->addStretch(1);
    m_noResultIcon = new IconLabel(QStringLiteral("search_off"), 40, noResult);
    noResultColumn->addWidget(m_noResultIcon, 0, Qt::AlignHCenter);
    auto *noResultText = mutedLabel(noResult, QStringLiteral("noSearchResultText"));
    noResultText->setText(QStringLiteral("검색 결과가 없습니다"));
    noResultColumn->addWidget(noResultText, 0, Qt::AlignHCenter);
    noResultColumn->addStretch(1);
    m_stack->addWidget(noResult);

    m_view = new QListView(m_stack);
    m_view->setObjectName(QStringLiteral("fileListView"));
    m_view->setAccessibleName(QStringLiteral("파일 목록"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // Ticked files are part of the provider's state, not a selection of the view. The view still
    // has a current row, which Space and the key commands act on.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    // Every row is as tall as the others: the view lays out ten thousand rows without asking
    // the delegate ten thousand times.
    m_view->setUniformItemSizes(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->viewport()->setAutoFillBackground(false);
    // Lets eventFilter() see the Space key before the view handles it.
    m_view->installEventFilter(this);
    m_stack->addWidget(m_view);
    addRowCommands();
    column->addWidget(m_stack, 1);

    column->addWidget(buildStatusBar());

    connect(m_delegate, &FileListItemDelegate::toggleRequested, this,
            [this](const QString &id) { m_files.toggleSelection(id); });
    connect(m_delegate, &FileListItemDelegate::removeRequested, this,
            [this](const QString &id) { m_files.removeFile(id); });
    connect(m_delegate, &FileListItemDelegate::reanalyseRequested, this, [this](const QString &id) {
        fireAndForget(m_files.refreshMediaInfo(id), "FileListWidget.refreshMediaInfo");
    });

    // The spinners in the rows turn only while something is being probed.
    m_spinnerTimer.setInterval(50);
    // Steps of 30 degrees every 50 ms make a full turn in 12 ticks, or 600 ms; after 330 the angle
    // returns to 0. One angle serves all rows, and the update repaints only the rows in sight.
    connect(&m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        m_delegate->setSpinnerAngle(m_spinnerAngle);
        m_view->viewport()->update();
    });

    connect(&m_files, &FileListProvider::changed, this, &FileListWidget::refresh);
    // Both calls come last because they touch widgets of the toolbar, the pages and the status
    // bar. The explicit refresh() shows what the provider already holds, since no signal arrives
    // until something changes.
    recolor();
    refresh();
}

void FileListWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

// Icons are made in a fixed colour and the selected count has its own text colour, so neither
// follows the palette by itself.
void FileListWidget::recolor()
{
    const theme::Colors &c = theme::colors(palette());
    m_searchIcon->setIcon(icons::icon(QStringLiteral("search"), c.muted, 18));
    m_clearSearch->setIcon(icons::icon(QStringLiteral("close"), c.muted, 16));
    m_noResultIcon->setColor(c.outline);
    QPalette accent = m_selected->palette();
    accent.setColor(QPalette::WindowText, c.accent);
    m_selected->setPalette(accent);
}

QWidget *FileListWidget::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("fileListToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    m_selectAll = new IconButton(QStringLiteral("check_box_outline_blank"), QStringLiteral("전체 선택"), bar);
    m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
    connect(m_selectAll, &QAbstractButton::clicked, this, [this] {
        // The choice is made from the state at the moment of the click, with the same test that
        // gives the button its icon in refresh().
        if (m_files.isAllSelected())
            m_files.deselectAll();
        else
            m_files.selectAll();
    });
    row->addWidget(m_selectAll);

    m_sort = new IconButton(QStringLiteral("sort"), QStringLiteral("정렬"), bar);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    auto *menu = new QMenu(m_sort);
    menu->setObjectName(QStringLiteral("sortMenu"));
    m_sortGroup = new QActionGroup(menu);
    // At most one sort order carries the check mark; refresh() sets it from the state, so a sort
    // order set elsewhere shows here too.
    m_sortGroup->setExclusive(true);
    for (const SortEntry &entry : kSortEntries) {
        if (entry.dividerBefore)
            menu->addSeparator();
        // The table holds the labels as UTF-8 bytes, which must be decoded as such to keep the
        // Korean text intact.
        QAction *action = menu->addAction(QString::fromUtf8(entry.text));
        action->setCheckable(true);
        action->setData(static_cast<int>(entry.option));
        m_sortGroup->addAction(action);
        const SortOption option = entry.option;
        connect(action, &QAction::triggered, this, [this, option] { m_files.setSortOption(option); });
    }
    // popup() returns at once instead of waiting for a choice. The point is the button's lower
    // left corner, so the menu opens beneath it.
    connect(m_sort, &QAbstractButton::clicked, this,
            [this, menu] { menu->popup(m_sort->mapToGlobal(QPoint(0, m_sort->height()))); });
    row->addWidget(m_sort);
    row->addSpacing(6);
    row->addWidget(m_search, 1);
    row->addSpacing(6);

    m_invert = new IconButton(QStringLiteral("flip"), QStringLiteral("선택 반전"), bar);
    m_invert->setObjectName(QStringLiteral("invertButton"));
    connect(m_invert, &QAbstractButton::clicked, this, [this] { m_files.invertSelection(); });
    row->addWidget(m_invert);

    // The tooltip starts empty because it contains the number of selected files, which refresh()
    // fills in.
    m_removeSelected = new IconButton(QStringLiteral("remove_done"), QString(), bar);
    m_removeSelected->setObjectName(QStringLiteral("removeSelectedButton"));
    connect(m_removeSelected, &QAbstractButton::clicked, this, &FileListWidget::confirmRemoveSelected);
    row->addWidget(m_removeSelected);

    m_removeAll = new IconButton(QStringLiteral("delete_sweep"), QStringLiteral("모두 제거"), bar);
    m_removeAll->setObjectName(QStringLiteral("removeAllButton"));
    connect(m_removeAll, &QAbstractButton::clicked, this, &FileListWidget::confirmClear);
    row->addWidget(m_removeAll);
    return bar;
}

QWidget *FileListWidget::buildStatusBar()
{
    m_statusBar = new QWidget(this);
    m_statusBar->setObjectName(QStringLiteral("fileListStatus"));
    auto *row = new QHBoxLayout(m_statusBar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    m_count = mutedLabel(m_statusBar, QStringLiteral("fileCount"));
    row->addWidget(m_count);
    // Not a muted label: recolor() gives this one the accent colour.
    m_selected = new QLabel(m_statusBar);
    m_selected->setObjectName(QStringLiteral("selectedCount"));
    row->addWidget(m_selected);
    row->addStretch(1);
    m_spinner = new Spinner(12, m_statusBar);
    m_spinner->setObjectName(QStringLiteral("loadingSpinner"));
    row->addWidget(m_spinner);
    m_loading = mutedLabel(m_statusBar, QStringLiteral("loadingCount"));
    row->addWidget(m_loading);
    m_totalSize = mutedLabel(m_statusBar, QStringLiteral("totalSize"));
    row->addWidget(m_totalSize);
    m_totalDuration = mutedLabel(m_statusBar, QStringLiteral("totalDuration"));
    row->addWidget(m_totalDuration);
    for (QLabel *label : {m_count, m_selected, m_loading, m_totalSize, m_totalDuration}) {
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
    }
    return m_statusBar;
}

// Sets every widget from the state on each change, so no handler has to know what else its action
// affects. The total counts all files, whatever the search hides, while the model holds only the
// rows that pass the search.
void FileListWidget::refresh()
{
    const int total = static_cast<int>(m_files.files().size());
    const int selected = m_files.selectedCount();
    const int loading = m_files.loadingCount();
    const bool empty = total == 0;
    const bool all = m_files.isAllSelected();

    m_selectAll->setIconName(all ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"));
    m_selectAll->setToolTip(all ? QStringLiteral("전체 선택 해제") : QStringLiteral("전체 선택"));
    m_selectAll->setAccessibleName(m_selectAll->toolTip());
    // setChecked() emits toggled but not triggered, so marking the current order does not call
    // setSortOption() again.
    for (QAction *action : m_sortGroup->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(m_files.sortOption()));
    m_invert->setVisible(!empty);
    m_removeSelected->setVisible(selected > 0);
    m_removeSelected->setToolTip(QStringLiteral("선택된 파일 제거 (%1)").arg(selected));
    m_removeSelected->setAccessibleName(m_removeSelected->toolTip());
    m_removeAll->setVisible(!empty);

    m_search->setVisible(!empty);
    // Only a change from elsewhere is written back: the field holds what is being typed.
    if (m_search->text() != m_files.searchQuery())
        m_search->setText(m_files.searchQuery());
    m_clearSearch->setVisible(!m_files.searchQuery().isEmpty());

    // The total is tested first because an empty list has no rows either. Three files with a query
    // that matches none lead to the no-result page, while no files at all lead to the drop zone.
    if (empty)
        m_stack->setCurrentIndex(dropPage);
    else if (m_model->rowCount() == 0)
        m_stack->setCurrentIndex(noResultPage);
    else
        m_stack->setCurrentIndex(listPage);

    m_statusBar->setVisible(!empty);
    m_count->setText(QStringLiteral("%1개 파일").arg(total));
    m_selected->setVisible(selected > 0);
    m_selected->setText(QStringLiteral("%1개 선택됨").arg(selected));
    m_spinner->setVisible(loading > 0);
    m_loading->setVisible(loading > 0);
    m_loading->setText(QStringLiteral("%1개 로딩 중...").arg(loading));
    // The totals and the loading count take turns: sums appear once no file is being probed.
    m_totalSize->setVisible(loading == 0);
    m_totalDuration->setVisible(loading == 0);
    m_totalSize->setText(mediatext::fileSize(m_files.totalFileSize()));
    m_totalDuration->setText(mediatext::clock(m_files.totalDuration()));

    // Starting a running QTimer begins its interval anew. Without the isActive() check, changes
    // arriving less than 50 ms apart would keep it from ever firing, and the spinners would stand
    // still.
    if (loading > 0 && !m_spinnerTimer.isActive())
        m_spinnerTimer.start();
    else if (loading == 0)
        m_spinnerTimer.stop();
}

// The question names the number of all files, so a user with an active search sees that more than
// the visible rows will go.
void FileListWidget::confirmClear()
{
    const int total = static_cast<int>(m_files.files().size());
    if (Dialogs::current().confirm(this, QStringLiteral("모든 파일 제거"),
                                   QStringLiteral("%1개의 파일을 목록에서 제거하시겠습니까?").arg(total),
                                   QStringLiteral("제거")))
        m_files.clearFiles();
}

void FileListWidget::confirmRemoveSelected()
{
    // One file is one click, as its row's button; several are worth a question.
    const int selected = m_files.selectedCount();
    if (selected > 1
        && !Dialogs::current().confirm(this, QStringLiteral("선택한 파일 제거"),
                                       QStringLiteral("선택한 %1개의 파일을 목록에서 제거하시겠습니까?").arg(selected),
                                       QStringLiteral("제거")))
        return;
    // Reached without a question for a single file, and otherwise only after a yes.
    m_files.removeSelectedFiles();
}

// The file is named by id, not by row, because the provider does not know the view's filtered
// order. Without a current row nothing happens.
void FileListWidget::toggleCurrent()
{
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid())
        m_files.toggleSelection(current.data(FileListModel::idRole).toString());
}

// The list's keys are commands of the list: Delete takes the row the cursor is on, as the row's
// own remove button would (ticked rows elsewhere are not what the user is looking at); F5
// probes that row again when it failed; Ctrl+A ticks every file. They act only while the list
// has the focus, and say so to whoever lists the list's actions.
void FileListWidget::addRowCommands()
{
    // Looks up the row when a command runs, not when it is created, so it follows the cursor. The
    // id is returned as a copy and stays valid if the list changes during the command.
    const auto currentId = [this] {
        const QModelIndex current = m_view->currentIndex();
        return current.isValid() ? current.data(FileListModel::idRole).toString() : QString();
    };
    auto *remove = new QAction(QStringLiteral("제거"), m_view);
    remove->setObjectName(QStringLiteral("removeCurrentCommand"));
    remove->setShortcut(QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, [this, currentId] {
        if (const QString id = currentId(); !id.isEmpty())
            m_files.removeFile(id);
    });
    auto *reanalyse = new QAction(QStringLiteral("다시 분석"), m_view);
    reanalyse->setObjectName(QStringLiteral("reanalyseCurrentCommand"));
    reanalyse->setShortcut(QKeySequence::Refresh);
    connect(reanalyse, &QAction::triggered, this, [this, currentId] {
        // The condition is the one that gives a row its re-analyse button, so F5 does nothing on a
        // file that was probed without error.
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid() && FileListItemDelegate::showsReanalyse(m_model->item(current.row())))
            fireAndForget(m_files.refreshMediaInfo(currentId()), "FileListWidget.refreshMediaInfo");
    });
    auto *selectAll = new QAction(QStringLiteral("전체 선택"), m_view);
    selectAll->setObjectName(QStringLiteral("selectAllCommand"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    connect(selectAll, &QAction::triggered, this, [this] { m_files.selectAll(); });
    for (QAction *action : {remove, reanalyse, selectAll}) {
        // The default context would cover the whole window, where Delete and Ctrl+A could be taken
        // from the search field while the user edits its text.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_view->addAction(action);
    }
}

// A filter on the view gets its key presses first, and returning true keeps this one from the
// view's own handling of Space. Space with a modifier such as Ctrl is passed on, as are all other
// events.
bool FileListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            toggleCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
