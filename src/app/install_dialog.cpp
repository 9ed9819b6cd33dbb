#include "app/install_dialog.h"

#include "core/support/fire_and_forget.h"
#include "core/support/quorvel_exception.h"
#include "providers/settings_provider.h"
#include "services/dependency_manager.h"
#include "widgets/common/notice.h"
#include "widgets/common/progress_bar.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

WindowsInstallDialog::WindowsInstallDialog(DependencyManager &installer, SettingsProvider &settings, QWidget *parent)
    : QDialog(parent)
    , m_installer(installer)
    , m_settings(settings)
    , m_status(new QLabel(this))
    , m_detail(new QLabel(this))
    , m_progress(new ProgressBar(this))
    , m_errorNotice(new Notice(Notice::Kind::error, this))
    , m_close(new QPushButton(QStringLiteral("닫기"), this))
{
    setObjectName(QStringLiteral("installDialog"));
    setWindowTitle(QStringLiteral("필수 도구 설치"));
    setAccessibleName(windowTitle());
    setModal(true);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(QStringLiteral("필수 도구 설치"), this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    m_status->setObjectName(QStringLiteral("installStatus"));
    m_detail->setObjectName(QStringLiteral("installDetail"));
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    m_progress->setObjectName(QStringLiteral("installProgress"));
    m_errorNotice->setObjectName(QStringLiteral("installError"));
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_detail);
    layout->addWidget(m_errorNotice);
    layout->addStretch(1);
    auto *buttons = new QDialogButtonBox(this);
    m_close->setObjectName(QStringLiteral("installCloseButton"));
    buttons->addButton(m_close, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(m_close, &QPushButton::clicked, this, &WindowsInstallDialog::closeAndSearch);
    connect(&m_installer, &DependencyManager::downloadBytes, this, &WindowsInstallDialog::onBytes);

    setStatus(QStringLiteral("준비 중..."), std::nullopt);
    fireAndForget(install(), "WindowsInstallDialog.install");
}

QString WindowsInstallDialog::status() const
{
    return m_status->text();
}

QString WindowsInstallDialog::byteText(qint64 bytes)
{
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 512) / 1024);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

QCoro::Task<> WindowsInstallDialog::install()
{
    QPointer guard(this);
    try {
        setStatus(QStringLiteral("FFmpeg 다운로드 중... (약 80MB)"), std::nullopt);
        m_downloading = true;
        co_await m_installer.downloadFFmpeg();
        if (!guard)
            co_return;
        m_downloading = false;
        setStatus(QStringLiteral("FFprobe 다운로드 중..."), std::nullopt);
        co_await m_installer.downloadFFprobe();
        if (!guard)
            co_return;
        m_busy = false;
        setStatus(QStringLiteral("모든 설치가 완료되었습니다!"), 1.0);
    } catch (const std::exception &failure) {
        if (!guard)
            co_return;
        m_busy = false;
        m_downloading = false;
        m_error = QStringLiteral("설치 실패: ") + exceptionText(failure);
        refresh();
    }
}

void WindowsInstallDialog::setStatus(const QString &status, std::optional<double> progress)
{
    m_status->setText(status);
    m_progress->setValue(progress);
    m_detail->clear();
    refresh();
}

void WindowsInstallDialog::onBytes(qint64 received, qint64 total)
{
    if (!m_downloading)
        return;
    if (total > 0) {
        const double fraction = static_cast<double>(received) / static_cast<double>(total);
        m_progress->setValue(fraction);
        m_detail->setText(
            QStringLiteral("%1 / %2 (%3%)").arg(byteText(received), byteText(total)).arg(qRound(fraction * 100)));
    } else {
        m_progress->setValue(std::nullopt);
        m_detail->setText(byteText(received));
    }
    refresh();
}

void WindowsInstallDialog::refresh()
{
    const bool failed = m_error.has_value();
    m_errorNotice->setVisible(failed);
    if (failed)
        m_errorNotice->setText(*m_error);
    m_status->setVisible(!failed);
    m_progress->setVisible(!failed);
    m_detail->setVisible(!failed && !m_detail->text().isEmpty());
    m_close->setEnabled(!m_busy);
}

void WindowsInstallDialog::reject()
{
    // Esc and the window's close button behave like "닫기", which waits for the installation.
    if (m_busy)
        return;
    closeAndSearch();
}

void WindowsInstallDialog::closeAndSearch()
{
    if (m_busy)
        return;
    fireAndForget(m_settings.checkAvailability(), "WindowsInstallDialog.close");
    accept();
}
