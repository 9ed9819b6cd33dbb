/*
 * Builds the tab that rotates or mirrors the current file and keeps it in step with EditProvider,
 * which holds the choices. A chosen chip writes its enum value to the provider; refresh() reads
 * the provider back into the chips, the file card and the two refusal notices. The apply buttons
 * do no work here: a click is passed on as rotateRequested() or flipRequested(). Chip index and
 * enum value stand for each other, so both rows must stay in enumValues order.
 */
#include "widgets/edit/rotate_flip_panel.h"

#include "base/support/enum_traits.h"
#include "models/enum_attributes.h"
#include "providers/edit_provider.h"
#include "widgets/common/chip_row.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/section_header.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/current_file_card.h"
#include "widgets/edit/edit_panel_parts.h"

#include <QBoxLayout>

namespace {
QString angleIcon(RotateAngle angle)
{
    // With no default, a compiler can warn when a new enumerator has no icon; a value outside the
    // enum ends in the empty name below.
    switch (angle) {
    case RotateAngle::none:
        return QStringLiteral("block");
    case RotateAngle::cw90:
        return QStringLiteral("rotate_right");
    case RotateAngle::cw180:
        return QStringLiteral("sync");
    case RotateAngle::ccw90:
        return QStringLiteral("rotate_left");
    }
    return {};
}

QString directionIcon(FlipDirection direction)
{
    switch (direction) {
    case FlipDirection::none:
        return QStringLiteral("block");
    case FlipDirection::horizontal:
        return QStringLiteral("swap_horiz");
    case FlipDirection::vertical:
        return QStringLiteral("swap_vert");
    case FlipDirection::both:
        return QStringLiteral("open_with");
    }
    return {};
}
} // namespace

// No provider state is read here, so refresh() has to run before the tab shows the file and the
// choices in force.
RotateFlipPanel::RotateFlipPanel(EditProvider &edit, QWidget *parent)
    : QScrollArea(parent)
    , m_edit(edit)
{
    setObjectName(QStringLiteral("rotateFlipPanel"));
    QVBoxLayout *column = edit_parts::scrollingColumn(this);
    // The column's parent is the widget that scrolls, so the parts are created as its children
    // rather than as children of the scroll area.
    QWidget *content = column->parentWidget();
    m_file = new CurrentFileCard(content);
    column->addWidget(m_file);

    column->addWidget(new SectionHeader(QStringLiteral("rotate_90_degrees_cw"), QStringLiteral("회전"), content));
    m_angles = new ChipRow(content);
    m_angles->setFilled(true);
    column->addWidget(m_angles);
    for (const RotateAngle angle : enumValues<RotateAngle>())
        m_angles->addChip(quorvel::label(angle), QStringLiteral("rotateChip_") + enumName(angle))
            ->setIconName(angleIcon(angle));
    // The index counts chips in the order the loop above added them. An extra or reordered chip
    // would make it pick a different angle.
    connect(m_angles, &ChipRow::chosen, this,
            [this](int index) { m_edit.setRotateAngle(enumValues<RotateAngle>()[index]); });
    m_rotate = edit_parts::applyButton(QStringLiteral("rotate_right"), QStringLiteral("회전 적용"),
                                       QStringLiteral("rotateApplyButton"), column);
    m_rotateRefusal = edit_parts::refusalNotice(QStringLiteral("rotateRefusal"), column);

    column->addSpacing(8);
    column->addWidget(new SectionHeader(QStringLiteral("flip"), QStringLiteral("뒤집기"), content));
    m_directions = new ChipRow(content);
    m_directions->setFilled(true);
    column->addWidget(m_directions);
    for (const FlipDirection direction : enumValues<FlipDirection>())
        m_directions->addChip(quorvel::label(direction), QStringLiteral("flipChip_") + enumName(direction))
            ->setIconName(directionIcon(direction));
    connect(m_directions, &ChipRow::chosen, this,
            [this](int index) { m_edit.setFlipDirection(enumValues<FlipDirection>()[index]); });
    m_flip = edit_parts::applyButton(QStringLiteral("flip"), QStringLiteral("뒤집기 적용"),
                                     QStringLiteral("flipApplyButton"), column);
    m_flipRefusal = edit_parts::refusalNotice(QStringLiteral("flipRefusal"), column);
    column->addStretch(1);

    connect(m_file, &CurrentFileCard::changeRequested, this, [this] { m_edit.setCurrentFile(std::nullopt); });
    connect(m_rotate, &QAbstractButton::clicked, this, &RotateFlipPanel::rotateRequested);
    connect(m_flip, &QAbstractButton::clicked, this, &RotateFlipPanel::flipRequested);
}

void RotateFlipPanel::refresh()
{
    m_file->setPath(m_edit.currentFile());
    // The media is looked up only when there is a file, because an empty optional must not be
    // dereferenced.
    m_file->setMedia(m_edit.currentFile() ? m_edit.mediaInfo(*m_edit.currentFile()) : std::nullopt);
    // Each operation has its own refusal, button and notice, so one can be refused while the other
    // stays available.
    edit_parts::showRefusal(m_rotate, m_rotateRefusal, m_edit.refusal(EditOperation::rotate));
    edit_parts::showRefusal(m_flip, m_flipRefusal, m_edit.refusal(EditOperation::flip));
    m_angles->setCurrentIndex(enumIndex(m_edit.rotateAngle()));
    m_directions->setCurrentIndex(enumIndex(m_edit.flipDirection()));
}
