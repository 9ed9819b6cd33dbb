/*
 * Builds the trimming tab: a start time, an end time and a choice between lossless and precise
 * cutting, all stored in EditProvider. Edits in the fields and the mode control go straight to the
 * provider, and refresh() writes the stored values back into them. The apply button only emits
 * applyRequested(), and refresh() decides whether it can be pressed.
 */
#include "widgets/edit/trim_panel.h"

#include "providers/edit_provider.h"
#include "widgets/common/icons.h"
#include "widgets/common/section_header.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/current_file_card.h"
#include "widgets/edit/edit_panel_parts.h"
#include "widgets/edit/time_input.h"

#include <QBoxLayout>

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
    QBoxLayout *times = edit_parts::row(column);
    times->setSpacing(16);
    m_start = new TimeInput(QStringLiteral("시작 시간"), QStringLiteral("trimStart"), content);
    m_end = new TimeInput(QStringLiteral("종료 시간"), QStringLiteral("trimEnd"), content);
    times->addWidget(m_start);
    times->addWidget(new IconLabel(QStringLiteral("arrow_forward"), 20, content), 0, Qt::AlignBottom);
    times->addWidget(m_end);
    times->addStretch(1);

    column->addWidget(new SectionHeader(QStringLiteral("tune"), QStringLiteral("트리밍 모드"), content));
    m_mode = new SegmentedControl(content);
    m_mode->setObjectName(QStringLiteral("trimModeControl"));
    // The order of the two segments is the meaning of the index: the first is lossless, the second
    // precise. The handler below and refresh() both rely on it.
    m_mode->addSegment(QStringLiteral("무손실 (빠름)"),
                       QStringLiteral("키프레임 기준으로 자릅니다. 재인코딩하지 않습니다."));
    m_mode->addSegment(QStringLiteral("정밀 (느림)"), QStringLiteral("정확한 프레임에서 자릅니다. 재인코딩합니다."));
    m_mode->setMaximumWidth(360);
    column->addWidget(m_mode);

    m_apply = edit_parts::applyButton(QStringLiteral("content_cut"), QStringLiteral("트리밍 실행"),
                                      QStringLiteral("trimApplyButton"), column);
    m_refusal = edit_parts::refusalNotice(QStringLiteral("trimRefusal"), column);
    column->addStretch(1);

    connect(m_file, &CurrentFileCard::changeRequested, this, [this] { m_edit.setCurrentFile(std::nullopt); });
    // Typing 90 into the minutes of an all-zero start stores 5400 seconds; the next refresh()
    // shows it as 01, 30, 00.
    connect(m_start, &TimeInput::durationEdited, this, [this](auto time) { m_edit.setTrimStart(time); });
    connect(m_end, &TimeInput::durationEdited, this, [this](auto time) { m_edit.setTrimEnd(time); });
    connect(m_mode, &SegmentedControl::currentIndexChanged, this,
            [this](int index) { m_edit.setTrimMode(index == 0 ? TrimMode::lossless : TrimMode::precise); });
    connect(m_apply, &QAbstractButton::clicked, this, &TrimPanel::applyRequested);
}

void TrimPanel::refresh()
{
    m_file->setPath(m_edit.currentFile());
    // Setting the fields does not write back to the provider, because TimeInput reports only text
    // the user edits.
    m_start->setDuration(m_edit.trimStart());
    m_end->setDuration(m_edit.trimEnd());
    m_mode->setCurrentIndex(m_edit.trimMode() == TrimMode::lossless ? 0 : 1);
    m_file->setMedia(m_edit.currentFile() ? m_edit.mediaInfo(*m_edit.currentFile()) : std::nullopt);
    // Before a range is chosen there is nothing to refuse yet, only a button to wait for.
    const auto refusal = m_edit.refusal(EditOperation::trim);
    // The notice gets the reason only when the start lies before the end; with both at zero it
    // gets none.
    edit_parts::showRefusal(m_apply, m_refusal, m_edit.trimStart() < m_edit.trimEnd() ? refusal : std::nullopt);
    // The button follows the full refusal, even one the notice was not given. It comes after
    // showRefusal(), which also receives the button, so this line has the last word.
    m_apply->setEnabled(!refusal);
}
