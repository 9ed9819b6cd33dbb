/*
 * Shows either a running line or a result notice, depending on the state. The show methods fill in
 * the texts first and then call setState(), which alone decides what is visible. One notice serves
 * success, failure and cancellation, so each of them has to overwrite what the previous result
 * left in it. The bar stops no edit and opens no folder itself: both wishes leave as signals, the
 * second with the path kept in m_outputPath.
 */
#include "widgets/edit/edit_outcome_bar.h"

#include "widgets/common/notice.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/rows/display_file_name.h"
#include "widgets/common/spinner.h"
#include "widgets/common/theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EditOutcomeBar::EditOutcomeBar(QWidget *parent)
    : Card(parent)
    , m_running(new QWidget(this))
    , m_spinner(new Spinner(18, m_running))
    , m_runningText(new QLabel(m_running))
    , m_progress(new ProgressBar(m_running))
    , m_percent(new QLabel(m_running))
    , m_cancel(new QPushButton(QStringLiteral("취소"), m_running))
    , m_outcome(new Notice(Notice::Kind::success, this))
    , m_reveal(m_outcome->setAction(QStringLiteral("파일 위치 열기")))
{
    setObjectName(QStringLiteral("editOutcome"));
    m_runningText->setObjectName(QStringLiteral("editRunningText"));
    m_progress->setObjectName(QStringLiteral("editProgress"));
    m_percent->setObjectName(QStringLiteral("editPercent"));
    m_cancel->setObjectName(QStringLiteral("editCancelButton"));
    m_cancel->setAccessibleName(QStringLiteral("편집 취소"));
    m_outcome->setObjectName(QStringLiteral("editOutcomeNotice"));
    m_reveal->setObjectName(QStringLiteral("editRevealButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_running);
    layout->addWidget(m_outcome);

    auto *row = new QHBoxLayout(m_running);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(m_spinner);
    row->addWidget(m_runningText);
    row->addWidget(m_progress, 1);
    row->addWidget(m_percent);
    row->addWidget(m_cancel);
    // Room for the widest value is reserved up front, so the progress bar beside it does not
    // change width when 9% becomes 10%.
    m_percent->setMinimumWidth(QFontMetrics(m_percent->font()).horizontalAdvance(QStringLiteral("100%")) + 2);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(m_cancel, &QPushButton::clicked, this, &EditOutcomeBar::cancelRequested);
    // The path is read at the moment of the click, so one connection serves every later output.
    connect(m_reveal, &QPushButton::clicked, this, [this] { Q_EMIT revealRequested(m_outputPath); });
    // m_state is hidden already, but the child widgets and the bar are not; this call brings them
    // into line.
    setState(State::hidden);
}

void EditOutcomeBar::setState(State state)
{
    m_state = state;
    // The running line sits on a card like the tabs' panels; an outcome brings its own box.
    setBoxShown(state == State::running);
    m_running->setVisible(state == State::running);
    m_outcome->setVisible(state != State::running && state != State::hidden);
    // The button belongs to success alone, the one result that sets m_outputPath.
    m_reveal->setVisible(state == State::succeeded);
    setVisible(state != State::hidden);
    update();
}

void EditOutcomeBar::showRunning(const QString &text, std::optional<double> progress)
{
    m_runningText->setText(text);
    m_progress->setValue(progress);
    // A progress of 0.456 gives 45.6 and reads "46%". Without a known length the label is empty
    // but keeps its reserved width.
    m_percent->setText(progress ? QStringLiteral("%1%").arg(qRound(*progress * 100)) : QString());
    // Uses the percent label's new text, so it has to follow the line that sets it.
    m_running->setAccessibleName(progress ? text + QLatin1Char(' ') + m_percent->text() : text);
    setState(State::running);
}

void EditOutcomeBar::showSucceeded(const QString &title, const QString &outputPath)
{
    m_outputPath = outputPath;
    m_outcome->setKind(Notice::Kind::success);
    m_outcome->setTitle(title);
    m_outcome->setText(QStringLiteral("저장됨: %1").arg(displayFileName(outputPath)));
    // The notice text carries just the display name; the full path is found in the tooltip.
    m_outcome->setToolTip(QDir::toNativeSeparators(outputPath));
    m_reveal->setAccessibleName(QStringLiteral("파일 위치 열기: %1").arg(displayFileName(outputPath)));
    setState(State::succeeded);
}

void EditOutcomeBar::showFailed(const QString &title, const QString &error)
{
    m_outputPath.clear();
    m_outcome->setKind(Notice::Kind::error);
    m_outcome->setTitle(title);
    m_outcome->setText(error);
    // Otherwise the tooltip would still show the path of an earlier success.
    m_outcome->setToolTip({});
    setState(State::failed);
}

void EditOutcomeBar::showCancelled(const QString &title)
{
    m_outputPath.clear();
    m_outcome->setKind(Notice::Kind::warning);
    m_outcome->setTitle(title);
    m_outcome->setText(QStringLiteral("출력 파일은 남기지 않았습니다."));
    m_outcome->setToolTip({});
    setState(State::cancelled);
}

void EditOutcomeBar::clear()
{
    // Old texts stay in the hidden widgets, which is why text() looks at the state before it reads
    // any of them.
    setState(State::hidden);
}

QString EditOutcomeBar::text() const
{
    if (m_state == State::running)
        return m_runningText->text();
    if (m_state == State::hidden)
        return {};
    return m_outcome->title() + QLatin1Char('\n') + m_outcome->text();
}
