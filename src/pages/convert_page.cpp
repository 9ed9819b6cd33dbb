#include "pages/convert_page.h"

#include "context/app_context.h"
#include "core/support/debug_log.h"
#include "core/support/fire_and_forget.h"
#include "core/support/quorvel_exception.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "widgets/common/dialogs.h"
#include "widgets/convert/file_drop_zone.h"
#include "widgets/convert/input_panel.h"
#include "widgets/convert/progress_panel.h"
#include "widgets/convert/recipe_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>

namespace {

// The picker offers fewer kinds than a drop accepts: the common ones, so its filter stays
// readable.
const QString kPickerFilter = QStringLiteral(
    "미디어 파일 (*.mp4 *.mkv *.avi *.mov *.webm *.mp3 *.aac *.flac *.wav *.ogg *.m4a)");

} // namespace

ConvertPage::ConvertPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("convertPage"));
    auto &files = context.providers().get<FileListProvider>();
    auto &convert = context.providers().get<ConvertProvider>();
    auto &settings = context.providers().get<SettingsProvider>();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_input = new InputPanel(files, convert, this);
    m_input->setFixedWidth(360);
    row->addWidget(m_input);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("convertDivider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);

    m_right = new QStackedWidget(this);
    m_recipe = new RecipePanel(convert, files, settings, m_right);
    m_progress = new ProgressPanel(convert, m_right);
    m_right->addWidget(m_recipe);
    m_right->addWidget(m_progress);
    row->addWidget(m_right, 1);

    connect(m_recipe, &RecipePanel::startRequested, this, &ConvertPage::startConversion);
    connect(m_recipe, &RecipePanel::showResultsRequested, this, [this] { setRightPanelIndex(1); });
    connect(m_progress, &ProgressPanel::settingsRequested, this, [this] { setRightPanelIndex(0); });
    connect(m_progress, &ProgressPanel::newConversionStarted, this, [this] { setRightPanelIndex(0); });

    auto *open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        if (isVisible())
            addFiles();
    });
}

void ConvertPage::addFiles()
{
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 추가"), kPickerFilter, true);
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

QCoro::Task<> ConvertPage::runConversion()
{
    QPointer guard(this);
    auto &files = m_context.providers().get<FileListProvider>();
    auto &convert = m_context.providers().get<ConvertProvider>();
    const QStringList paths = files.selectedFilePaths();
    debugLog(QStringLiteral("[Convert] Selected paths: [") + paths.join(QStringLiteral(", ")) + QLatin1Char(']'));
    if (paths.isEmpty()) {
        debugLog(QStringLiteral("[Convert] No files selected"));
        co_return;
    }
    if (const std::optional<QString> refusal = m_recipe->refusal()) {
        debugLog(QStringLiteral("[Convert] Recipe refused: ") + *refusal);
        co_return;
    }
    debugLog(QStringLiteral("[Convert] Adding tasks..."));
    try {
        co_await convert.addTasks(paths);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("[Convert] Error adding tasks: ") + exceptionText(failure));
        co_return;
    }
    debugLog(QStringLiteral("[Convert] Tasks added: %1").arg(convert.tasks().size()));
    if (guard)
        setRightPanelIndex(1);
    debugLog(QStringLiteral("[Convert] Starting conversion..."));
    try {
        co_await convert.startAllPendingTasks();
        debugLog(QStringLiteral("[Convert] Conversion finished"));
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("[Convert] Error during conversion: ") + exceptionText(failure));
    }
}

void ConvertPage::setRightPanelIndex(int index)
{
    if (index == m_rightPanelIndex || (index != 0 && index != 1))
        return;
    m_rightPanelIndex = index;
    m_right->setCurrentIndex(index);
    Q_EMIT rightPanelIndexChanged(index);
}
