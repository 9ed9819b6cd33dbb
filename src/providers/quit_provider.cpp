/*
 * Counts the work still running, words the question to ask before quitting, and stops that work in
 * order: installs and plugin downloads first, then conversions, then edits. The providers are held
 * by reference and must outlive this object. While stopEverything() runs, m_stopping is true, and
 * changed() marks both its start and its end.
 */
#include "providers/quit_provider.h"

#include "base/support/one_shot.h"
#include "providers/convert_provider.h"
#include "providers/edit_provider.h"
#include "providers/plugin_provider.h"
#include "providers/tool_install_provider.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace {
// An edit asked to stop ends within FFmpeg's grace period; past this it is not waited for.
constexpr std::chrono::seconds kEditEndWait{15};
} // namespace

QuitProvider::QuitProvider(ConvertProvider &convert, EditProvider &edit, ToolInstallProvider &install,
                           PluginProvider &plugins, QObject *parent)
    : QObject(parent)
    , m_convert(convert)
    , m_edit(edit)
    , m_install(install)
    , m_plugins(plugins)
{
}

std::optional<QString> QuitProvider::quitQuestion() const
{
    QStringList running;
    if (const int conversions = m_convert.underWayCount(); conversions > 0)
        running << QStringLiteral("변환 %1개").arg(conversions);
    if (const int edits = m_edit.runningCount(); edits > 0)
        running << QStringLiteral("편집 %1개").arg(edits);
    if (m_install.isInstalling())
        running << QStringLiteral("FFmpeg 설치");
    if (const int downloads = m_plugins.downloadCount(); downloads > 0)
        running << QStringLiteral("플러그인 다운로드 %1개").arg(downloads);
    // No entry means nothing to lose, so the caller gets no question at all.
    if (running.isEmpty())
        return std::nullopt;
    return QStringLiteral(
               "진행 중인 작업이 있습니다: %1.\n지금 종료하면 작업을 취소하고 완성되지 않은 파일은 지웁니다.")
        .arg(running.join(QStringLiteral(", ")));
}

QCoro::Task<> QuitProvider::stopEverything()
{
    // This object may be destroyed during any wait below, so the guard is checked after each one
    // before a member is touched.
    QPointer guard(this);
    m_stopping = true;
    Q_EMIT changed();
    // Downloads stop at once; their working folders go as their tasks unwind.
    m_install.cancel();
    m_plugins.cancelAllOperations();
    // Waits until every conversion's run has ended and removed what it wrote.
    co_await m_convert.cancelAllTasks();
    if (!guard)
        co_return;
    if (m_edit.isRunning()) {
        OneShot ended;
        // Connected before the cancel so that an end during it is noticed; ended is the context
        // object, so the connection goes with this block.
        connect(&m_edit, &EditProvider::changed, &ended, [this, &ended] {
            if (!m_edit.isRunning())
                ended.fire();
        });
        QTimer::singleShot(kEditEndWait, &ended, &OneShot::fire);
        co_await m_edit.cancel();
        if (!guard)
            co_return;
        // If the edit has already ended, no further signal need come, so the wait is skipped.
        if (m_edit.isRunning())
            co_await qCoro(&ended, &OneShot::fired);
        if (!guard)
            co_return;
    }
    m_stopping = false;
    Q_EMIT changed();
}
