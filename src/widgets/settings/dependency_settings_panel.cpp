/*
 * Shows the shared tool installer's state as a busy area above two tool rows, and starts installs
 * and searches as coroutines. The provider's changed signal leads to refresh(), which redraws
 * everything from the provider and m_settling. After a successful install from here, runInstall()
 * holds the panel in a settling phase: it announces the success, waits, searches again and only
 * then frees the buttons. The provider is held by reference and must outlive the panel.
 */
#include "widgets/settings/dependency_settings_panel.h"

#include "base/support/fire_and_forget.h"
#include "base/support/precise_sleep.h"
#include "base/support/quorvel_exception.h"
#include "providers/tool_install_provider.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/spinner.h"
#include "widgets/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The busy widgets take m_busyArea as their parent in the initializer list. Members are
// initialized in declaration order, so m_busyArea must stay declared before them in the class.
DependencySettingsPanel::DependencySettingsPanel(ToolInstallProvider &installs, QWidget *parent)
    : Card(parent)
    , m_installs(installs)
    , m_busyArea(new QWidget(this))
    , m_busyMessage(new QLabel(m_busyArea))
    , m_busyDetail(new QLabel(m_busyArea))
    , m_spinner(new Spinner(18, m_busyArea))
    , m_bar(new ProgressBar(m_busyArea))
{
    setObjectName(QStringLiteral("dependencyPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);

    auto *busyLayout = new QVBoxLayout(m_busyArea);
    busyLayout->setContentsMargins(16, 10, 16, 6);
    auto *messageRow = new QHBoxLayout;
    m_busyMessage->setObjectName(QStringLiteral("dependencyBusyMessage"));
    m_busyDetail->setObjectName(QStringLiteral("dependencyBusyDetail"));
    m_busyDetail->setForegroundRole(QPalette::PlaceholderText);
    m_bar->setObjectName(QStringLiteral("dependencyProgress"));
    m_spinner->setObjectName(QStringLiteral("dependencySpinner"));
    messageRow->addWidget(m_spinner);
    messageRow->addWidget(m_busyMessage, 1);
    messageRow->addWidget(m_busyDetail);
    busyLayout->addLayout(messageRow);
    busyLayout->addWidget(m_bar);
    layout->addWidget(m_busyArea);

    layout->addWidget(makeRow(m_ffmpeg, QStringLiteral("movie"), QStringLiteral("FFmpeg"), QStringLiteral("ffmpeg")));
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    layout->addWidget(divider);
    layout->addWidget(
        makeRow(m_ffprobe, QStringLiteral("find_in_page"), QStringLiteral("FFprobe"), QStringLiteral("ffprobe")));

    // The buttons exist only after makeRow() has filled both ToolRow structs, so these connections
    // must follow the two calls above.
    connect(m_ffmpeg.button, &QPushButton::clicked, this,
            [this] { fireAndForget(runInstall(true), "DependencySettingsPanel.install"); });
    connect(m_ffprobe.button, &QPushButton::clicked, this,
            [this] { fireAndForget(runInstall(false), "DependencySettingsPanel.install"); });
    connect(&m_installs, &ToolInstallProvider::changed, this, &DependencySettingsPanel::refresh);
    // An install from the banner or the convert page puts the tools in place as well.
    connect(&m_installs, &ToolInstallProvider::installed, this,
            [this] { fireAndForget(search(), "DependencySettingsPanel.search"); });
    refresh();
}

void DependencySettingsPanel::showEvent(QShowEvent *event)
{
    Card::showEvent(event);
    // The window searches once its first frame is up; a panel shown before any search has
    // run (or on its own) asks for one, so its rows never stay unknown.
    if (!m_installs.availability() && !m_searchAsked) {
        // Set before the search starts, so hiding and showing the panel while the answer is still
        // pending does not ask a second time.
        m_searchAsked = true;
        fireAndForget(search(), "DependencySettingsPanel.search");
    }
}

DependencySettingsPanel::~DependencySettingsPanel() = default;

// Builds one tool's row and stores in the ToolRow the widgets that refreshRow() later changes.
// Qt's parent chain owns them; the struct only points at them. State, path and button text stay
// provisional until the first refresh().
QWidget *DependencySettingsPanel::makeRow(ToolRow &row, const QString &iconName, const QString &toolName,
                                          const QString &objectPrefix)
{
    auto *widget = new QWidget(this);
    widget->setObjectName(objectPrefix + QStringLiteral("Row"));
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(new IconLabel(iconName, 22, widget));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    row.name = new QLabel(toolName, widget);
    QFont bold = row.name->font();
    bold.setWeight(QFont::DemiBold);
    row.name->setFont(bold);
    row.state = new IconLabel(QStringLiteral("warning"), 16, widget);
    row.state->setObjectName(objectPrefix + QStringLiteral("State"));
    row.missing = new QLabel(QStringLiteral("설치 필요"), widget);
    row.missing->setObjectName(objectPrefix + QStringLiteral("Missing"));
    QFont missingFont = row.missing->font();
    missingFont.setWeight(QFont::Bold);
    row.missing->setFont(missingFont);
    nameLine->addWidget(row.name);
    nameLine->addWidget(row.state);
    nameLine->addWidget(row.missing);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto *path = new ElidedLabel(widget);
    path->setElideMode(Qt::ElideMiddle); // a path: its start and its file name both matter
    path->setObjectName(objectPrefix + QStringLiteral("Path"));
    path->setForegroundRole(QPalette::PlaceholderText);
    path->setTextFormat(Qt::PlainText);
    // The label's width hint is ignored, so a long path is elided to the room there is instead of
    // widening the panel.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row.path = path;
    texts->addWidget(path);
    layout->addLayout(texts, 1);
    row.button = new QPushButton(widget);
    row.button->setObjectName(objectPrefix + QStringLiteral("Button"));
    layout->addWidget(row.button);
    return widget;
}

QCoro::Task<> DependencySettingsPanel::search()
{
    // The answer arrives through the install state's change, which refreshes the panel.
    co_await m_installs.searchAgain();
}

// Covers both the provider's install, wherever it was started, and this panel's settling phase,
// when the provider may already be idle but the buttons must still wait.
bool DependencySettingsPanel::isBusy() const
{
    return m_installs.isInstalling() || m_settling;
}

// The flag only chooses the title of the failure dialog. A call while busy returns at once, so a
// second click cannot start an overlapping run.
QCoro::Task<> DependencySettingsPanel::runInstall(bool ffmpeg)
{
    if (isBusy())
        co_return;
    // The panel can be destroyed while this coroutine is suspended, for instance when the settings
    // page closes. The guard is therefore checked after each co_await, before any member is
    // touched, m_installs included.
    QPointer guard(this);
    // The archive brings both tools; either button installs the pair.
    co_await m_installs.install();
    if (!guard)
        co_return;
    // The outcome is read from the provider's error state. On failure the settling phase is
    // skipped, installed() is not emitted and no new search is made here.
    if (const auto &failure = m_installs.error()) {
        Dialogs::current().alert(
            this, QStringLiteral("warning"),
            ffmpeg ? QStringLiteral("FFmpeg 다운로드 실패") : QStringLiteral("FFprobe 다운로드 실패"), *failure);
        co_return;
    }
    // Set before refresh(), so the panel goes straight from the install's progress to the finished
    // message without enabling the buttons in between.
    m_settling = true;
    refresh();
    Q_EMIT installed();
    co_await sleepPrecisely(m_settleDelay);
    if (!guard)
        co_return;
    // m_settling is still true during this search, so the buttons stay disabled until the rows
    // have a fresh answer.
    co_await search();
    if (!guard)
        co_return;
    m_settling = false;
    refresh();
}

void DependencySettingsPanel::refresh()
{
    const bool busy = isBusy();
    // While settling the bar is forced full. Otherwise a missing value means the progress is
    // unknown, and the spinner takes the bar's place; a value such as 0.4 shows the bar and hides
    // the spinner.
    const std::optional<double> progress = m_settling ? std::optional(1.0) : m_installs.progress();
    m_busyArea->setVisible(busy);
    m_busyMessage->setText(m_settling                          ? QStringLiteral("설치 완료")
                               : m_installs.status().isEmpty() ? QStringLiteral("처리 중...")
                                                               : m_installs.status());
    m_busyDetail->setText(m_settling ? QString() : m_installs.bytesText());
    m_spinner->setVisible(busy && !progress);
    m_bar->setVisible(busy && progress.has_value());
    m_bar->setValue(progress);
    const auto &found = m_installs.availability();
    // Before any search has answered, both rows get an empty path and look the same as tools that
    // were not found.
    refreshRow(m_ffmpeg, found ? found->ffmpeg : std::nullopt);
    refreshRow(m_ffprobe, found ? found->ffprobe : std::nullopt);
}

void DependencySettingsPanel::refreshRow(ToolRow &row, const std::optional<QString> &path)
{
    const theme::Colors &c = theme::colors(palette());
    const bool found = path.has_value();
    row.state->setIconName(found ? QStringLiteral("verified") : QStringLiteral("warning"));
    row.state->setColor(found ? c.success : c.error);
    row.state->setAccessibleName(found ? QStringLiteral("설치됨") : QStringLiteral("설치 필요"));
    row.missing->setVisible(!found);
    QPalette missing = row.missing->palette();
    missing.setColor(QPalette::WindowText, c.error);
    row.missing->setPalette(missing);
    // The cast relies on makeRow() having stored an ElidedLabel in this QLabel pointer; putting
    // another label type there would make it undefined behaviour.
    static_cast<ElidedLabel *>(row.path)->setFullText(found ? *path : QStringLiteral("설치되지 않음"));
    row.button->setText(found ? QStringLiteral("재설치") : QStringLiteral("다운로드"));
    // Built from the button's current text, so it must come after setText(): a found FFmpeg reads
    // "FFmpeg 재설치".
    row.button->setAccessibleName(row.name->text() + QLatin1Char(' ') + row.button->text());
    row.button->setEnabled(!isBusy());
}

// The colours are set on child widgets' palettes and icons, not on the panel itself, so refreshing
// here does not trigger another palette change for the panel.
void DependencySettingsPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refresh(); // the found/missing colours follow the theme
    Card::changeEvent(event);
}
