/*
 * Turns the outcome of the last start, read from ConvertProvider, into an error notice for missing
 * FFmpeg and a warning notice for refused files. No copy of the report is kept: every changed
 * signal makes refresh() read it again. The buttons do not touch the notices themselves;
 * installing is passed on as a signal, and dismissing goes to the provider.
 */
#include "widgets/convert/start_report_notice.h"

#include "providers/convert_provider.h"
#include "widgets/common/notice.h"
#include "widgets/common/rows/display_file_name.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {
// More lines would push the task list out of a small window; the cards below name them all.
constexpr int kLinesShown = 4;
} // namespace

StartReportNotice::StartReportNotice(ConvertProvider &convert, QWidget *parent)
    : QWidget(parent)
    , m_convert(convert)
    , m_missing(new Notice(Notice::Kind::error, this))
    , m_refused(new Notice(Notice::Kind::warning, this))
{
    setObjectName(QStringLiteral("startReport"));
    m_missing->setObjectName(QStringLiteral("startReportMissingTools"));
    m_missing->setTitle(QStringLiteral("FFmpeg가 설치되지 않아 변환을 시작할 수 없습니다."));
    m_missing->setText(QStringLiteral("변환하려면 먼저 FFmpeg를 설치하세요. 설치가 끝나면 다시 변환을 누르세요."));
    m_refused->setObjectName(QStringLiteral("startReportNotice"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 0);
    column->addWidget(m_missing);
    column->addWidget(m_refused);
    QPushButton *install = m_missing->setAction(QStringLiteral("지금 설치"));
    install->setObjectName(QStringLiteral("startReportInstallButton"));
    install->setAccessibleName(install->text());
    QPushButton *dismiss = m_refused->setAction(QStringLiteral("닫기"));
    dismiss->setObjectName(QStringLiteral("startReportDismissButton"));
    dismiss->setAccessibleName(QStringLiteral("알림 닫기"));
    connect(install, &QPushButton::clicked, this, &StartReportNotice::installRequested);
    connect(dismiss, &QPushButton::clicked, this, [this] { m_convert.dismissStartReport(); });
    connect(&m_convert, &ConvertProvider::changed, this, &StartReportNotice::refresh);
    // The signal covers later changes only, so the first state, hidden when there is no report, is
    // set here.
    refresh();
}

QString StartReportNotice::refusedText(const ConvertProvider &convert)
{
    const auto &report = convert.lastStart();
    if (!report)
        return {};
    QStringList lines;
    for (const FileRefusal &refusal : report->refused) {
        // Tested before a line is added, so exactly four refusals give four lines and no
        // remainder. Six give four names and a fifth line reading "외 2개".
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
    // The widget itself is hidden as well, otherwise its top margin would still take up room. Both
    // notices can be visible at once.
    setVisible(missing || refused);
    m_missing->setVisible(missing);
    m_refused->setVisible(refused);
    // A true value also means the report exists, so it can be dereferenced below. When false, the
    // hidden notice simply keeps its old text until the next refusal replaces it.
    if (refused) {
        const int count = static_cast<int>(report->refused.size());
        // With 3 files queued the title gains a second sentence saying the other 3 are converted;
        // with none queued it ends after the count of refusals.
        const QString started = report->queued > 0 ? QStringLiteral(" 나머지 %1개는 변환합니다.").arg(report->queued)
                                                   : QString();
        m_refused->setTitle(QStringLiteral("%1개 파일을 변환할 수 없습니다.").arg(count) + started);
        m_refused->setText(refusedText(m_convert));
    }
}
