/*
 * Builds the missing-FFmpeg notice once, then shows or hides it through refresh() at each change
 * of the settings provider, while its button just emits a signal and leaves the installation to
 * the receiver.
 */
#include "app/ffmpeg_warning_banner.h"

#include "base/platform/distribution_package.h"
#include "providers/settings_provider.h"
#include "widgets/common/notice.h"

#include <QPushButton>
#include <QVBoxLayout>

FfmpegWarningBanner::FfmpegWarningBanner(SettingsProvider &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_notice(new Notice(Notice::Kind::error, this))
{
    setObjectName(QStringLiteral("ffmpegBanner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 0);
    layout->addWidget(m_notice);
    m_notice->setTitle(QStringLiteral("FFmpeg가 설치되지 않았습니다."));
    // One line, also in the smallest window: the distribution's way in a few words.
    const auto command = platform::distributionFFmpegCommand();
    // The command is optional: without one the text ends after the first sentence, so no dangling
    // " 또는: " is left.
    m_notice->setText(QStringLiteral("변환과 편집 기능을 사용하려면 설치가 필요합니다.")
                      + (command ? QStringLiteral(" 또는: ") + *command : QString()));
    m_notice->setToolTip(platform::distributionFFmpegHint());
    QPushButton *install = m_notice->setAction(QStringLiteral("지금 설치"));
    install->setObjectName(QStringLiteral("installNowButton"));
    connect(install, &QPushButton::clicked, this, &FfmpegWarningBanner::installRequested);
    connect(&m_settings, &SettingsProvider::changed, this, &FfmpegWarningBanner::refresh);
    // The signal tells of later changes; a search that finished before this banner existed is
    // picked up here.
    refresh();
}

void FfmpegWarningBanner::refresh()
{
    const auto &found = m_settings.binaryAvailability();
    // The test for a result comes first because it guards the dereference; no result hides the
    // banner.
    setVisible(found && !found->ffmpeg);
}
