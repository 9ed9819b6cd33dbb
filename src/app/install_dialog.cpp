/*
 * Starts or follows a tool installation and mirrors the install provider's state in a modal
 * dialog. The constructor begins an install unless one is running, and refresh() refills the
 * widgets from the provider at each change signal, so the dialog keeps no progress of its own. The
 * button, Esc and the window's close button lead to closeAndSearch(), which does nothing during an
 * install and otherwise starts a new tool search and accepts the dialog.
 */
#include "app/install_dialog.h"

#include "base/platform/distribution_package.h"
#include "base/support/fire_and_forget.h"
#include "providers/settings_provider.h"
#include "providers/tool_install_provider.h"
#include "widgets/common/notice.h"
#include "widgets/common/progress_bar.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WindowsInstallDialog::WindowsInstallDialog(ToolInstallProvider &installs, SettingsProvider &settings, QWidget *parent)
    : QDialog(parent)
    , m_installs(installs)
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
    // An empty hint adds no label, so the layout gets no blank row with its spacing.
    if (const QString hint = platform::distributionFFmpegHint(); !hint.isEmpty()) {
        auto *distribution = new QLabel(hint, this);
        distribution->setObjectName(QStringLiteral("installDistributionHint"));
        distribution->setWordWrap(true);
        distribution->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(distribution);
    }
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
    connect(&m_installs, &ToolInstallProvider::changed, this, &WindowsInstallDialog::refresh);

    // One install for the whole window: one already running (from the tool panel) is shown,
    // not started again.
    if (!m_installs.isInstalling())
        fireAndForget(m_installs.install(), "WindowsInstallDialog.install");
    // An install followed midway may not signal for a while; this call fills the widgets and
    // settles the error notice's visibility before the dialog is shown.
    refresh();
}

bool WindowsInstallDialog::isBusy() const
{
    return m_installs.isInstalling();
}

std::optional<QString> WindowsInstallDialog::error() const
{
    // An error the provider still holds is kept back while an install runs, so it cannot replace
    // the progress display in refresh().
    return m_installs.isInstalling() ? std::nullopt : m_installs.error();
}

QString WindowsInstallDialog::status() const
{
    return m_status->text();
}

void WindowsInstallDialog::refresh()
{
    const std::optional<QString> failure = error();
    m_errorNotice->setVisible(failure.has_value());
    if (failure)
        m_errorNotice->setText(*failure);
    m_status->setText(m_installs.status().isEmpty() ? QStringLiteral("준비 중...") : m_installs.status());
    m_progress->setValue(m_installs.progress());
    m_detail->setText(m_installs.bytesText());
    // Either the error notice or the progress rows are shown, not both. The bytes row is also
    // hidden when empty, which is read back from the label, so its text has to be set before this
    // point.
    m_status->setVisible(!failure);
    m_progress->setVisible(!failure);
    m_detail->setVisible(!failure && !m_detail->text().isEmpty());
    m_close->setEnabled(!isBusy());
}

void WindowsInstallDialog::reject()
{
    // Esc and the window's close button behave like "닫기", which waits for the installation.
    if (isBusy())
        return;
    closeAndSearch();
}

// Accepts on Esc too, and after a failed install, so the dialog's result code does not tell
// whether the tools were installed. The busy test is repeated here because the button reaches this
// method without passing through reject().
void WindowsInstallDialog::closeAndSearch()
{
    if (isBusy())
        return;
    // The search is not awaited: the dialog closes without waiting for its result, which belongs
    // to the settings provider.
    fireAndForget(m_settings.checkAvailability(), "WindowsInstallDialog.close");
    accept();
}
