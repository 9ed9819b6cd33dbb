#include "widgets/convert/start_report_notice.h"

#include "providers/convert_provider.h"
#include "widgets/common/notice.h"
#include "widgets/common/rows/display_file_name.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// More lines would push the task list out of a small window; the cards below name them all.
constexpr int kLinesShown = 4;
} // namespace

StartReportNotice::StartReportNotice(ConvertProvider &convert, QWidget *parent)
    : QWidget(parent)
    , m_convert(convert)
    , m_notice(new Notice(Notice::Kind::warning, this))
{
    setObjectName(QStringLiteral("startReport"));
    m_notice->setObjectName(QStringLiteral("startReportNotice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 0);
    column->addWidget(m_notice);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_install = new QPushButton(QStringLiteral("지금 설치"), this);
    m_install->setObjectName(QStringLiteral("startReportInstallButton"));
    m_install->setAccessibleName(m_install->text());
    m_dismiss = new QPushButton(QStringLiteral("닫기"), this);
    m_dismiss->setObjectName(QStringLiteral("startReportDismissButton"));
    m_dismiss->setAccessibleName(QStringLiteral("알림 닫기"));
    buttons->addWidget(m_install);
    buttons->addWidget(m_dismiss);
    column->addLayout(buttons);
    connect(m_install, &QPushButton::clicked, this, &StartReportNotice::installRequested);
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_convert.dismissStartReport(); });
    connect(&m_convert, &ConvertProvider::changed, this, &StartReportNotice::refresh);
    refresh();
}

QString StartReportNotice::refusedText(const ConvertProvider &convert)
{
    const auto &report = convert.lastStart();
    if (!report)
        return {};
    QStringList lines;
    for (const FileRefusal &refusal : report->refused) {
        if (lines.size() == kLinesShown) {
            lines << QStringLiteral("외 %1개").arg(report->refused.size() - kLinesShown);
            break;
        }
        lines << displayFileName(refusal.path) + QStringLiteral(": ") + refusal.reason;
    }
    return lines.join(QLatin1Char('\n'));
}

void StartReportNotice::refresh()
{
    const auto &report = m_convert.lastStart();
    const bool missing = report && report->ffmpegMissing;
    const bool refused = report && !report->refused.isEmpty();
    setVisible(missing || refused);
    m_install->setVisible(missing);
    if (missing) {
        m_notice->setKind(Notice::Kind::error);
        m_notice->setTitle(QStringLiteral("FFmpeg가 설치되지 않아 변환을 시작할 수 없습니다."));
        m_notice->setText(QStringLiteral("변환하려면 먼저 FFmpeg를 설치하세요. 설치가 끝나면 다시 변환을 누르세요."));
    } else if (refused) {
        m_notice->setKind(Notice::Kind::warning);
        const int count = static_cast<int>(report->refused.size());
        const QString started = report->queued > 0 ? QStringLiteral(" 나머지 %1개는 변환합니다.").arg(report->queued)
                                                   : QString();
        m_notice->setTitle(QStringLiteral("%1개 파일을 변환할 수 없습니다.").arg(count) + started);
        m_notice->setText(refusedText(m_convert));
    }
}
