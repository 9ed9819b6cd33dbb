/*
 * Lays out the convert page and turns the selected files into a conversion run. The selection and
 * the tasks live in the providers; the page itself remembers which right-hand panel is shown. A
 * start, from the command or the recipe panel, goes through startConversion to runConversion,
 * which hands the selected paths to ConvertProvider. That provider's conversionStarted signal
 * brings up the progress panel, and a changed signal from it or from the file list runs
 * refreshCommands.
 */
#include "pages/convert_page.h"

#include "base/support/debug_log.h"
#include "base/support/fire_and_forget.h"
#include "context/app_context.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "providers/thumbnail_provider.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/media_files.h"
#include "widgets/convert/file_list_model.h"
#include "widgets/convert/file_list_widget.h"
#include "widgets/convert/input_panel.h"
#include "widgets/convert/progress_panel.h"
#include "widgets/convert/recipe_panel.h"
#include "widgets/convert/start_report_notice.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

ConvertPage::ConvertPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_addFiles(new QAction(QStringLiteral("파일 추가"), this))
    , m_start(new QAction(QStringLiteral("변환 시작"), this))
    , m_stop(new QAction(QStringLiteral("중지"), this))
{
    setObjectName(QStringLiteral("convertPage"));
    auto &files = context.providers().get<FileListProvider>();
    auto &convert = context.providers().get<ConvertProvider>();
    auto &settings = context.providers().get<SettingsProvider>();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_input = new InputPanel(files, convert, this);
    m_input->fileList()->model()->setThumbnails(&context.providers().get<ThumbnailProvider>());
    m_input->setFixedWidth(360);
    row->addWidget(m_input);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("convertDivider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);

    auto *rightSide = new QVBoxLayout;
    rightSide->setContentsMargins(0, 0, 0, 0);
    rightSide->setSpacing(0);
    m_startReport = new StartReportNotice(convert, this);
    rightSide->addWidget(m_startReport);
    m_right = new QStackedWidget(this);
    m_recipe = new RecipePanel(convert, files, settings, m_right);
    m_progress = new ProgressPanel(convert, m_right);
    // The order of adding sets the indices setRightPanelIndex uses: recipe 0, progress 1. The
    // stack opens on its first widget, which agrees with m_rightPanelIndex starting at 0.
    m_right->addWidget(m_recipe);
    m_right->addWidget(m_progress);
    rightSide->addWidget(m_right, 1);
    row->addLayout(rightSide, 1);

    connect(m_startReport, &StartReportNotice::installRequested, this, &ConvertPage::installRequested);
    // Once a start has made its tasks, what became of them is on the progress panel.
    connect(&convert, &ConvertProvider::conversionStarted, this, [this, &convert](const StartReport &report) {
        debugLog(QStringLiteral("[Convert] Tasks added: %1").arg(convert.tasks().size()));
        debugLog(QStringLiteral("[Convert] Starting conversion..."));
        // A start that queued nothing but refused one file still opens the progress panel; one
        // with neither leaves the right side as it is.
        if (report.queued > 0 || !report.refused.isEmpty())
            setRightPanelIndex(1);
    });

    connect(m_recipe, &RecipePanel::startRequested, this, &ConvertPage::startConversion);
    connect(m_recipe, &RecipePanel::showResultsRequested, this, [this] { setRightPanelIndex(1); });
    connect(m_progress, &ProgressPanel::settingsRequested, this, [this] { setRightPanelIndex(0); });
    connect(m_progress, &ProgressPanel::newConversionStarted, this, [this] { setRightPanelIndex(0); });

    // Added to the page, the commands' shortcuts work only while the page is shown.
    m_addFiles->setObjectName(QStringLiteral("addFilesCommand"));
    m_addFiles->setShortcut(QKeySequence::Open);
    m_start->setObjectName(QStringLiteral("startCommand"));
    // Qt tells the main Return key from the keypad's Enter, so both are bound.
    m_start->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_stop->setObjectName(QStringLiteral("stopCommand"));
    addActions({m_addFiles, m_start, m_stop});
    connect(m_addFiles, &QAction::triggered, this, &ConvertPage::addFiles);
    connect(m_start, &QAction::triggered, this, &ConvertPage::startConversion);
    connect(m_stop, &QAction::triggered, this,
            [&convert] { fireAndForget(convert.cancelAllTasks(), "ConvertPage.stop"); });
    connect(&m_context.providers().get<FileListProvider>(), &FileListProvider::changed, this,
            &ConvertPage::refreshCommands);
    connect(&convert, &ConvertProvider::changed, this, &ConvertPage::refreshCommands);
    // Sets the first state by hand, since the two signals report later changes; without it Start
    // and Stop would both be visible until one arrived.
    refreshCommands();
}

void ConvertPage::refreshCommands()
{
    const auto &convert = m_context.providers().get<ConvertProvider>();
    const bool converting = convert.isConverting();
    // runConversion asks the same rule before it starts, so the button and the run agree on when a
    // start is allowed.
    const StartRule rule = convert.startRule(m_context.providers().get<FileListProvider>().selectedCount());
    m_start->setText(rule.label);
    m_start->setToolTip(rule.reason);
    m_start->setEnabled(rule.enabled);
    // Exactly one of Start and Stop is visible at a time, and a hidden QAction cannot be chosen by
    // its shortcut either.
    m_start->setVisible(!converting);
    m_stop->setVisible(converting);
}

void ConvertPage::addFiles()
{
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 추가"),
                                                           mediafiles::commonPickerFilter(), true);
    if (picked.failure || picked.paths.isEmpty())
        return;
    fireAndForget(m_context.providers().get<FileListProvider>().addFiles(picked.paths), "ConvertPage.addFiles");
}

void ConvertPage::openFiles(const QStringList &paths)
{
    m_input->dropZone()->offer(paths);
}

void ConvertPage::startConversion()
{
    fireAndForget(runConversion(), "ConvertPage.startConversion");
}

// Nothing after the co_await touches the page, which may be gone by then; code added there that
// uses a member needs a guard like the one in EditPage::follow.
QCoro::Task<> ConvertPage::runConversion()
{
    auto &files = m_context.providers().get<FileListProvider>();
    auto &convert = m_context.providers().get<ConvertProvider>();
    const QStringList paths = files.selectedFilePaths();
    debugLog(QStringLiteral("[Convert] Selected paths: [") + paths.join(QStringLiteral(", ")) + QLatin1Char(']'));
    if (paths.isEmpty()) {
        debugLog(QStringLiteral("[Convert] No files selected"));
        co_return;
    }
    // Asked here as well because the recipe panel and direct callers do not pass through m_start,
    // whose disabled state would have held them back.
    const StartRule rule = convert.startRule(static_cast<int>(paths.size()));
    if (!rule.enabled) {
        debugLog(QStringLiteral("[Convert] Recipe refused: ") + rule.reason);
        co_return;
    }
    debugLog(QStringLiteral("[Convert] Adding tasks..."));
    // Resumes when the run has ended, too late for showing progress, so the panel is switched by
    // conversionStarted instead.
    const StartReport report = co_await convert.startConversion(paths);
    if (report.ffmpegMissing)
        debugLog(QStringLiteral("[Convert] Error adding tasks: FFmpeg not found"));
    else
        debugLog(QStringLiteral("[Convert] Conversion finished"));
}

// Indices other than 0 and 1 are ignored, and so is the one already shown: going from 0 to 1 emits
// the signal once, a second call with 1 emits nothing. A listener may therefore pass the index
// back without causing a loop.
void ConvertPage::setRightPanelIndex(int index)
{
    if (index == m_rightPanelIndex || (index != 0 && index != 1))
        return;
    m_rightPanelIndex = index;
    m_right->setCurrentIndex(index);
    Q_EMIT rightPanelIndexChanged(index);
}
