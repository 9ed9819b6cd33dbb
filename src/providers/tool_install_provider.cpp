/*
 * Downloads FFmpeg and then FFprobe, publishing the stage, byte progress and outcome through
 * changed(). install() starts run() or, when one is under way, waits for it to end. Both rely on
 * m_installing, which must be cleared before the signal that announces the end. After the
 * downloads the tool cache is cleared, the search repeated through SettingsProvider, and files
 * that failed earlier are probed again.
 */
#include "providers/tool_install_provider.h"

#include "base/support/byte_size.h"
#include "base/support/debug_log.h"
#include "base/support/one_shot.h"
#include "base/support/quorvel_exception.h"
#include "engine/process/platform_paths.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "services/dependency_manager.h"
#include "services/failure_text.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

ToolInstallProvider::ToolInstallProvider(SettingsProvider &settings, FileListProvider &files, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_files(files)
    , m_installer(new DependencyManager(this))
{
    connect(m_installer, &DependencyManager::downloadBytes, this, &ToolInstallProvider::onBytes);
    // The tool search's answer is part of what the views of the tools show.
    connect(&m_settings, &SettingsProvider::changed, this, &ToolInstallProvider::changed);
}

const std::optional<BinaryAvailability> &ToolInstallProvider::availability() const
{
    return m_settings.binaryAvailability();
}

QCoro::Task<> ToolInstallProvider::searchAgain()
{
    // The search may answer from the cache, so without this it could repeat the old result.
    PlatformPaths::clearToolCache();
    co_await m_settings.checkAvailability();
}

ToolInstallProvider::~ToolInstallProvider() = default;

QCoro::Task<> ToolInstallProvider::install()
{
    // run() sets m_installing before its first wait, so a second call made meanwhile takes the
    // joining path below.
    if (!m_installing) {
        co_await run();
        co_return;
    }
    // Joins the install under way: one archive, one tools folder, one outcome for every view.
    OneShot ended;
    // changed() also fires for each stage and byte count, so the flag decides whether the install
    // is over.
    connect(this, &ToolInstallProvider::changed, &ended, [this, &ended] {
        if (!m_installing)
            ended.fire();
    });
    // Wakes the waiting caller if this object is destroyed before the install ends.
    connect(this, &QObject::destroyed, &ended, &OneShot::fire);
    co_await qCoro(&ended, &OneShot::fired);
}

QCoro::Task<> ToolInstallProvider::run()
{
    QPointer guard(this);
    m_installing = true;
    m_succeeded = false;
    m_error.reset();
    setStatus(QStringLiteral("준비 중..."), std::nullopt);
    try {
        setStatus(QStringLiteral("FFmpeg 다운로드 중... (약 80MB)"), std::nullopt);
        // Set after setStatus() has reset the counters, and cleared before FFprobe, so byte counts
        // are shown for the FFmpeg download alone.
        m_downloading = true;
        co_await m_installer->downloadFFmpeg();
        if (!guard)
            co_return;
        m_downloading = false;
        setStatus(QStringLiteral("FFprobe 다운로드 중..."), std::nullopt);
        co_await m_installer->downloadFFprobe();
        if (!guard)
            co_return;
    } catch (const std::exception &failure) {
        if (!guard)
            co_return;
        debugLog("ToolInstallProvider", QStringLiteral("install failed: ") + exceptionText(failure));
        m_downloading = false;
        // The failure ends here as state: install() completes normally, and callers read the
        // outcome from the members.
        m_installing = false;
        m_error = QStringLiteral("설치 실패: ") + failureText(failure);
        Q_EMIT changed();
        co_return;
    }
    // Every view learns where the tools are now, and what could not be read without them
    // is read again.
    PlatformPaths::clearToolCache();
    co_await m_settings.checkAvailability();
    if (!guard)
        co_return;
    m_files.reprobeFailedFiles();
    // Cleared this late because the search above also triggers changed(), which would otherwise
    // release joined callers too early.
    m_installing = false;
    m_succeeded = true;
    setStatus(QStringLiteral("모든 설치가 완료되었습니다!"), 1.0);
    Q_EMIT installed();
}

void ToolInstallProvider::cancel()
{
    if (m_installing)
        m_installer->cancel();
}

QString ToolInstallProvider::bytesText() const
{
    if (m_received <= 0)
        return {};
    // An unknown total leaves just the amount received, with no percentage.
    if (m_total <= 0)
        return byteSizeText(m_received);
    return QStringLiteral("%1 / %2 (%3%)")
        .arg(byteSizeText(m_received), byteSizeText(m_total))
        .arg(qRound(100.0 * static_cast<double>(m_received) / static_cast<double>(m_total)));
}

void ToolInstallProvider::setStatus(const QString &status, std::optional<double> progress)
{
    // A new stage starts without byte figures: 0 received makes bytesText() empty, and -1 marks
    // the total as unknown.
    m_status = status;
    m_progress = progress;
    m_received = 0;
    m_total = -1;
    Q_EMIT changed();
}

void ToolInstallProvider::onBytes(qint64 received, qint64 total)
{
    if (!m_downloading)
        return;
    m_received = received;
    m_total = total;
    // 20 of 80 bytes gives 0.25; without a positive total there is no fraction, which also avoids
    // dividing by zero.
    m_progress = total > 0 ? std::optional(static_cast<double>(received) / static_cast<double>(total)) : std::nullopt;
    Q_EMIT changed();
}
