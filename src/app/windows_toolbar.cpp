/*
 * Draws the row above the pages and keeps it in step with the application's state. The constructor
 * builds one row of buttons per page into a stacked widget, then connects the providers' and
 * convert page's change signals to refresh, which recomputes the looks from current state instead
 * of tracking what changed. Commands come from actions owned elsewhere: the pages' actions are
 * attached while the rows are built, the window's two through bindWindowCommands afterwards. The
 * window calls setPageIndex to switch title and row together.
 */
#include "app/windows_toolbar.h"

#include "context/app_context.h"
#include "pages/convert_page.h"
#include "pages/edit_page.h"
#include "providers/convert_provider.h"
#include "providers/edit_provider.h"
#include "providers/file_list_provider.h"
#include "providers/plugin_provider.h"
#include "widgets/common/theme.h"
#include "widgets/common/toolbar_button.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

namespace {
// Indexed by page, so the order must match the rows added to m_actions and the window's page
// stack.
const QStringList kTitles{QStringLiteral("변환"), QStringLiteral("편집"), QStringLiteral("설정")};

QFrame *verticalDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFixedSize(1, 22);
    // A plain widget paints no background of its own; with auto fill on, the one-pixel frame is
    // filled with the palette's Mid colour and so follows the theme.
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Mid);
    return divider;
}
} // namespace

WindowsToolBar::WindowsToolBar(AppContext &context, ConvertPage &convertPage, EditPage &editPage, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_convertPage(convertPage)
    , m_editPage(editPage)
    , m_title(new QLabel(kTitles.first(), this))
    , m_actions(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("toolBar"));
    setFixedHeight(52);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 8, 16, 8);
    layout->setSpacing(12);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    QFont font = m_title->font();
    // Scales whatever size the label inherited, so a 10 point font gives an 11.5 point title.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addWidget(verticalDivider(this));
    layout->addWidget(m_actions, 1);
    // These builders also set the button and label pointers that refresh dereferences, so all
    // three must run before the first refresh. The order of adding fixes the indexes setPageIndex
    // uses.
    m_actions->addWidget(convertActions());
    m_actions->addWidget(editActions());
    m_actions->addWidget(settingsActions());
    m_actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Despite its name it defers nothing: refresh runs as soon as a signal is delivered. Passing
    // this as the context ends the connections when the toolbar is destroyed.
    const auto refreshLater = [this] { refresh(); };
    connect(&m_context.providers().get<FileListProvider>(), &FileListProvider::changed, this, refreshLater);
    connect(&m_context.providers().get<ConvertProvider>(), &ConvertProvider::changed, this, refreshLater);
    connect(&m_context.providers().get<EditProvider>(), &EditProvider::changed, this, refreshLater);
    connect(&m_context.providers().get<PluginProvider>(), &PluginProvider::changed, this, refreshLater);
    connect(&m_convertPage, &ConvertPage::rightPanelIndexChanged, this, refreshLater);
    // The start button's emphasis depends on whether its action is enabled, and QAction reports
    // that through changed. Refresh only reads the action, so it doesn't trigger this signal
    // itself.
    connect(m_convertPage.startAction(), &QAction::changed, this, refreshLater);
    // No signal has arrived yet, so the initial looks and the hint's visibility are set by hand.
    refresh();
}

ToolbarButton *WindowsToolBar::button(const QString &iconName, const QString &text, const QString &objectName,
                                      QWidget *parent)
{
    auto *result = new ToolbarButton(iconName, text, parent);
    result->setObjectName(objectName);
    return result;
}

QWidget *WindowsToolBar::convertActions()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *add = button(QStringLiteral("add"), QStringLiteral("파일 추가"), QStringLiteral("addFilesAction"), row);
    // Stays without a command until bindWindowCommands supplies the window's action.
    m_batch = button(QStringLiteral("playlist_play"), QStringLiteral("배치 작업"), QStringLiteral("batchAction"), row);
    m_settingsPanel = button(QStringLiteral("tune"), QStringLiteral("설정"), QStringLiteral("settingsPanelAction"),
                             row);
    m_progressPanel = button(QStringLiteral("insights"), QStringLiteral("진행률"),
                             QStringLiteral("progressPanelAction"), row);
    m_stop = button(QStringLiteral("stop"), QStringLiteral("중지"), QStringLiteral("stopAction"), row);
    m_start = button(QStringLiteral("play_arrow"), QStringLiteral("변환 시작"), QStringLiteral("startAction"), row);
    layout->addWidget(add);
    layout->addWidget(m_batch);
    layout->addWidget(verticalDivider(row));
    layout->addWidget(m_settingsPanel);
    layout->addWidget(m_progressPanel);
    layout->addStretch(1);
    layout->addWidget(m_stop);
    layout->addWidget(m_start);

    add->setAction(m_convertPage.addFilesAction());
    m_stop->setAction(m_convertPage.stopAction());
    m_start->setAction(m_convertPage.startAction());
    // The panel buttons have no action and set no look on a click. They only change the page's
    // panel index; the highlight moves when rightPanelIndexChanged leads to refresh.
    connect(m_settingsPanel, &QAbstractButton::clicked, this, [this] { m_convertPage.setRightPanelIndex(0); });
    connect(m_progressPanel, &QAbstractButton::clicked, this, [this] { m_convertPage.setRightPanelIndex(1); });
    return row;
}

QWidget *WindowsToolBar::editActions()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *open = button(QStringLiteral("folder_open"), QStringLiteral("파일 열기"), QStringLiteral("openFileAction"),
                        row);
    // Built regardless of state; refresh shows it only while the edit provider has a current file.
    m_editHint = new QLabel(QStringLiteral("편집 작업을 적용한 뒤 결과를 확인하세요"), row);
    m_editHint->setObjectName(QStringLiteral("editHint"));
    m_editHint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(open);
    layout->addStretch(1);
    layout->addWidget(m_editHint);
    open->setAction(m_editPage.openFileAction());
    return row;
}

QWidget *WindowsToolBar::settingsActions()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plugins = button(QStringLiteral("extension"), QStringLiteral("확장 기능"), QStringLiteral("pluginsAction"), row);
    layout->addWidget(m_plugins);
    layout->addStretch(1);
    return row;
}

// Needs the buttons made by convertActions and settingsActions, so it can run at any time after
// construction. The window calls it in its own constructor, using the same actions that carry its
// shortcuts.
void WindowsToolBar::bindWindowCommands(QAction *batch, QAction *plugins)
{
    m_batch->setAction(batch);
    m_plugins->setAction(plugins);
}

void WindowsToolBar::setPageIndex(int index)
{
    // value returns an empty string for an index outside the list where operator[] would assert.
    // The window has already limited the index to 0 to 2.
    m_title->setText(kTitles.value(index));
    m_actions->setCurrentIndex(index);
}

void WindowsToolBar::refresh()
{
    // The start button stands out only while a conversion can be started; otherwise it looks like
    // its neighbours.
    m_start->setLook(m_convertPage.startAction()->isEnabled() ? ToolbarButton::Look::primary
                                                              : ToolbarButton::Look::plain);
    // Index 0 is the settings panel and 1 the progress panel, matching the click handlers in
    // convertActions. Any other value leaves both plain.
    const int panel = m_convertPage.rightPanelIndex();
    m_settingsPanel->setLook(panel == 0 ? ToolbarButton::Look::highlighted : ToolbarButton::Look::plain);
    m_progressPanel->setLook(panel == 1 ? ToolbarButton::Look::highlighted : ToolbarButton::Look::plain);
    m_editHint->setVisible(m_context.providers().get<EditProvider>().currentFile().has_value());
    const bool loading = m_context.providers().get<PluginProvider>().isLoading();
    m_plugins->setIconName(loading ? QStringLiteral("hourglass_empty") : QStringLiteral("extension"));
}

void WindowsToolBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(theme::colors(palette()).divider);
    // Rows count from 0, so the bottom one is height() - 1, which is 51 at the fixed height of 52.
    // The colour is looked up on each paint and therefore follows a palette change.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
