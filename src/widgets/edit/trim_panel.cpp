/*
 * Lays out the trim tab and shows the state that the edit provider holds: file, start, end and
 * mode. The controls only pass the user's changes to the provider and do not redraw anything
 * themselves; refresh() is what writes the provider's state back into the widgets. The preview
 * frames follow a path of their own, from an optional preview provider whose changed signal runs
 * refreshPreviews(). The apply button merely emits applyRequested(), so the cutting is left to
 * whoever listens.
 */
#include "widgets/edit/trim_panel.h"

#include "providers/edit_provider.h"
#include "providers/trim_preview_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/notice.h"
#include "widgets/common/section_header.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/current_file_card.h"
#include "widgets/edit/edit_panel_parts.h"
#include "widgets/edit/time_input.h"
#include "widgets/edit/trim_range.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>

using std::chrono::microseconds;

namespace {
// In logical pixels; showFrame() multiplies it by the screen's ratio before scaling a picture.
constexpr QSize kFrameSize{192, 108};

// "00:00:02.000"
QString trimClock(microseconds time)
{
    // Negative times show as zero, and fractions of a millisecond are dropped: 90,500,999 µs
    // becomes 90,500 ms and reads 00:01:30.500.
    const qint64 ms = std::max<qint64>(0, time.count() / 1000);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60'000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Adds a captioned column to the row and returns only the label under the caption, which
// showFrame() later fills with either a picture or a message.
QLabel *frameLabel(const QString &objectName, const QString &caption, QBoxLayout *row, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new QLabel(caption, parent);
    auto *frame = new QLabel(parent);
    frame->setObjectName(objectName);
    frame->setAccessibleName(caption);
    frame->setFixedSize(kFrameSize);
    frame->setAlignment(Qt::AlignCenter);
    // The size is fixed, so a longer message has to wrap to fit.
    frame->setWordWrap(true);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(title);
    column->addWidget(frame);
    row->addLayout(column);
    return frame;
}

void showFrame(QLabel *label, const TrimPreviewProvider::Preview &preview)
{
    QPixmap picture;
    // The file is loaded only in the ready state. If loading fails, the code goes on to the
    // messages below instead of leaving an empty frame.
    if (preview.state == TrimPreviewProvider::State::ready && picture.load(preview.image)) {
        const qreal ratio = label->devicePixelRatioF();
        // Scaled in device pixels to stay sharp: at a ratio of 1.5 the box is 288×162, so a
        // 640×480 image becomes 216×162 and is shown as 144×108.
        picture = picture.scaled(kFrameSize * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        label->setPixmap(picture);
        return;
    }
    // A QLabel holds either a picture or a text, so the old picture is cleared first; clearing it
    // after setText() could take the message away.
    label->setPixmap(QPixmap());
    switch (preview.state) {
    case TrimPreviewProvider::State::loading:
        label->setText(QStringLiteral("미리보기 준비 중…"));
        break;
    // Ready gets this far only when its image could not be loaded, so it shares the message of a
    // failed preview.
    case TrimPreviewProvider::State::ready:
    case TrimPreviewProvider::State::failed:
        label->setText(QStringLiteral("미리보기를 만들 수 없습니다"));
        break;
    case TrimPreviewProvider::State::none:
        label->setText(QStringLiteral("미리보기 없음"));
        break;
    }
}
} // namespace

TrimPanel::TrimPanel(EditProvider &edit, QWidget *parent)
    : QScrollArea(parent)
    , m_edit(edit)
{
    setObjectName(QStringLiteral("trimPanel"));
    QVBoxLayout *column = edit_parts::scrollingColumn(this);
    QWidget *content = column->parentWidget();
    m_file = new CurrentFileCard(content);
    column->addWidget(m_file);

    column->addWidget(new SectionHeader(QStringLiteral("content_cut"), QStringLiteral("트리밍 범위"), content));
    m_length = new QLabel(content);
    m_length->setObjectName(QStringLiteral("trimClipLength"));
    column->addWidget(m_length);
    QBoxLayout *times = edit_parts::row(column);
    times->setSpacing(16);
    m_start = new TimeInput(QStringLiteral("시작 시간"), QStringLiteral("trimStart"), content);
    m_end = new TimeInput(QStringLiteral("종료 시간"), QStringLiteral("trimEnd"), content);
    times->addWidget(m_start);
    // Aligned to the bottom, the arrow stands level with the time fields and not with the titles
    // above them.
    times->addWidget(new IconLabel(QStringLiteral("arrow_forward"), 20, content), 0, Qt::AlignBottom);
    times->addWidget(m_end);
    times->addStretch(1);
    m_range = new TrimRange(content);
    m_range->setMaximumWidth(560);
    column->addWidget(m_range);
    QBoxLayout *frames = edit_parts::row(column);
    frames->setSpacing(16);
    m_startFrame = frameLabel(QStringLiteral("trimStartPreview"), QStringLiteral("시작 프레임"), frames, content);
    m_endFrame = frameLabel(QStringLiteral("trimEndPreview"), QStringLiteral("끝 프레임"), frames, content);
    frames->addStretch(1);

    column->addWidget(new SectionHeader(QStringLiteral("tune"), QStringLiteral("트리밍 모드"), content));
    m_mode = new SegmentedControl(content);
    m_mode->setObjectName(QStringLiteral("trimModeControl"));
    // The order of the segments matters: index 0 is lossless both in the handler of
    // currentIndexChanged and in refresh(), so the three places must change together.
    m_mode->addSegment(QStringLiteral("무손실 (빠름)"),
                       QStringLiteral("키프레임 기준으로 자릅니다. 재인코딩하지 않습니다."));
    m_mode->addSegment(QStringLiteral("정밀 (느림)"), QStringLiteral("정확한 프레임에서 자릅니다. 재인코딩합니다."));
    m_mode->setMaximumWidth(360);
    column->addWidget(m_mode);
    m_note = new Notice(Notice::Kind::info, content);
    m_note->setObjectName(QStringLiteral("trimKeyframeNote"));
    m_note->setMaximumWidth(560);
    column->addWidget(m_note);
    QBoxLayout *moves = edit_parts::row(column);
    m_toKeyframe = new ToolbarButton(QStringLiteral("first_page"), QStringLiteral("시작을 키프레임으로"), content);
    m_toKeyframe->setObjectName(QStringLiteral("trimToKeyframe"));
    m_toKeyframe->setAccessibleName(m_toKeyframe->text());
    m_toNextKeyframe = new ToolbarButton(QStringLiteral("last_page"), QStringLiteral("다음 키프레임으로"), content);
    m_toNextKeyframe->setObjectName(QStringLiteral("trimToNextKeyframe"));
    m_toNextKeyframe->setAccessibleName(m_toNextKeyframe->text());
    moves->addWidget(m_toKeyframe);
    moves->addWidget(m_toNextKeyframe);
    moves->addStretch(1);

    m_apply = edit_parts::applyButton(QStringLiteral("content_cut"), QStringLiteral("트리밍 실행"),
                                      QStringLiteral("trimApplyButton"), column);
    m_refusal = edit_parts::refusalNotice(QStringLiteral("trimRefusal"), column);
    column->addStretch(1);

    // Setting no file is how the card's change request lets go of the current one.
    connect(m_file, &CurrentFileCard::changeRequested, this, [this] { m_edit.setCurrentFile(std::nullopt); });
    // The typed fields and the range handles call the same two setters, so the provider holds one
    // start and one end, and refresh() brings both kinds of control to the same times.
    connect(m_start, &TimeInput::durationEdited, this, [this](auto time) { m_edit.setTrimStart(time); });
    connect(m_end, &TimeInput::durationEdited, this, [this](auto time) { m_edit.setTrimEnd(time); });
    connect(m_range, &TrimRange::startMoved, this, [this](auto time) { m_edit.setTrimStart(time); });
    connect(m_range, &TrimRange::endMoved, this, [this](auto time) { m_edit.setTrimEnd(time); });
    connect(m_mode, &SegmentedControl::currentIndexChanged, this,
            [this](int index) { m_edit.setTrimMode(index == 0 ? TrimMode::lossless : TrimMode::precise); });
    connect(m_toKeyframe, &QAbstractButton::clicked, this, [this] { m_edit.moveTrimStartToKeyframe(); });
    connect(m_toNextKeyframe, &QAbstractButton::clicked, this, [this] { m_edit.moveTrimStartToNextKeyframe(); });
    connect(m_apply, &QAbstractButton::clicked, this, &TrimPanel::applyRequested);
}

void TrimPanel::setPreviews(TrimPreviewProvider *previews)
{
    // Null is accepted and means that there are no previews to show; refreshPreviews() checks for
    // it.
    m_previews = previews;
    if (previews)
        connect(previews, &TrimPreviewProvider::changed, this, &TrimPanel::refreshPreviews);
    // Draws the present state at once, since the changed signal tells only of later changes.
    refreshPreviews();
}

void TrimPanel::refresh()
{
    m_file->setPath(m_edit.currentFile());
    m_start->setDuration(m_edit.trimStart());
    m_end->setDuration(m_edit.trimEnd());
    m_mode->setCurrentIndex(m_edit.trimMode() == TrimMode::lossless ? 0 : 1);
    // Empty both when no file is chosen and when the chosen file has no media information; the
    // label's texts below tell these cases apart.
    const std::optional<MediaInfo> info = m_edit.currentFile() ? m_edit.mediaInfo(*m_edit.currentFile()) : std::nullopt;
    m_file->setMedia(info);
    // An unknown length is passed on to the range as zero.
    const microseconds length = info ? info->duration : microseconds{0};
    // Without a file the label is hidden, so the "reading" text that the last case below would
    // then pick is not seen.
    m_length->setVisible(m_edit.currentFile().has_value());
    const bool unreadable = m_edit.currentFile() && m_edit.readError(*m_edit.currentFile()).has_value();
    // Known information wins over a read error, and a file with neither counts as still being
    // read.
    m_length->setText(info             ? QStringLiteral("클립 길이 %1").arg(trimClock(length))
                          : unreadable ? QStringLiteral("클립 길이를 알 수 없습니다")
                                       : QStringLiteral("클립 길이를 읽는 중…"));
    m_range->setTimes(length, m_edit.trimStart(), m_edit.trimEnd());
    refreshNote();
    // Before a range is chosen there is nothing to refuse yet, only a button to wait for.
    const auto refusal = m_edit.refusal(EditOperation::trim);
    // With start and end both at 0, for example, no reason is passed on even if the provider gives
    // one.
    edit_parts::showRefusal(m_apply, m_refusal, m_edit.trimStart() < m_edit.trimEnd() ? refusal : std::nullopt);
    // Uses the unfiltered refusal, so the button stays disabled even while the reason is held
    // back. It follows showRefusal(), which also receives the button, so this line has the last
    // word on whether it is enabled.
    m_apply->setEnabled(!refusal);
}

void TrimPanel::refreshNote()
{
    // May hold no cut, so each branch that reads it tests it first.
    const auto &cut = m_edit.losslessCut();
    const bool lossless = m_edit.trimMode() == TrimMode::lossless;
    const bool ranged = m_edit.currentFile() && m_edit.trimStart() < m_edit.trimEnd();
    // Sets the starting point: the note shows when a file and a non-empty range are chosen.
    // Branches below may still hide it, but none shows it again, so this line has to stay ahead of
    // them.
    m_note->setVisible(ranged);
    if (!lossless) {
        m_note->setText(
            QStringLiteral("정밀 모드는 정확한 프레임에서 자르기 위해 다시 인코딩합니다. 시간이 더 걸립니다."));
    } else if (cut && !cut->hasKeyframes) {
        m_note->setVisible(false); // sound alone is cut where asked
    } else if (cut && cut->startsEarly()) {
        // Tells the user that the result differs from the request: if 00:00:05.000 was asked for
        // and the cut begins at 4,200,000 µs, the note gives 00:00:04.200 as the real start, with
        // the length of the cut itself.
        m_note->setText(QStringLiteral("무손실 자르기는 키프레임에서 시작합니다: 실제 시작 %1, 길이 %2")
                            .arg(trimClock(cut->start), trimClock(cut->length)));
    } else if (cut) {
        m_note->setText(QStringLiteral("시작 시간이 키프레임입니다: 길이 %1").arg(trimClock(cut->length)));
    } else if (m_edit.isReadingKeyframes()) {
        m_note->setText(QStringLiteral("키프레임을 확인하는 중…"));
    } else {
        // There is neither a cut to describe nor a reading under way, so an older text must not
        // stay on show.
        m_note->setVisible(false);
    }
    m_note->setAccessibleName(m_note->isVisible() ? QStringLiteral("트리밍 안내") : QString());
    // Keyframes matter only to a lossless cut, so precise mode hides both buttons. The provider is
    // asked last, once there is a file with a non-empty range.
    m_toKeyframe->setVisible(ranged && lossless && m_edit.canMoveTrimStartToKeyframe());
    m_toNextKeyframe->setVisible(ranged && lossless && m_edit.canMoveTrimStartToNextKeyframe());
}

void TrimPanel::refreshPreviews()
{
    // Both frames are still drawn, from a default preview, so pictures of an earlier provider do
    // not remain.
    if (!m_previews) {
        showFrame(m_startFrame, {});
        showFrame(m_endFrame, {});
        return;
    }
    showFrame(m_startFrame, m_previews->start());
    showFrame(m_endFrame, m_previews->end());
}
