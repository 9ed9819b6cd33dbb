/*
 * Builds the playback speed tab, where chips and a slider are two views of one number held by
 * EditProvider. Either control writes the speed to the provider, and refresh() reads it back to
 * mark the matching chip, move the slider and write the value label. The slider works in whole
 * positions, which sliderPosition() and speedAt() convert to and from speeds. The apply button
 * just emits applyRequested().
 */
#include "widgets/edit/speed_panel.h"

#include "providers/edit_provider.h"
#include "widgets/common/chip_row.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/section_header.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/current_file_card.h"
#include "widgets/edit/edit_panel_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {
// The three constants belong together: 0.25 + 75 × 0.05 = 4.0, the speed of the last chip.
// Changing one moves the top of the slider.
constexpr double kSlowest = 0.25;
constexpr double kStep = 0.05;
constexpr int kSteps = 75;

const QList<std::pair<QString, double>> &speedChips()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The constructor, the chosen handler and refresh() all index this list, so its order
    // is the chip order.
    static const QList<std::pair<QString, double>> chips{{QStringLiteral("0.25×"), 0.25}, {QStringLiteral("0.5×"), 0.5},
                                                         {QStringLiteral("0.75×"), 0.75}, {QStringLiteral("1×"), 1.0},
                                                         {QStringLiteral("1.5×"), 1.5},   {QStringLiteral("2×"), 2.0},
                                                         {QStringLiteral("4×"), 4.0}};
    return chips;
}
} // namespace

int SpeedPanel::sliderPosition(double speed)
{
    // Rounding matters because the division can land just below a whole number, which a plain cast
    // would cut to the step before. 1.0 gives 0.75 / 0.05 = 15; a speed of 5.0 gives 95 and is
    // held at 75.
    return std::clamp(static_cast<int>(std::lround((speed - kSlowest) / kStep)), 0, kSteps);
}

// Position 25 gives 0.25 + 1.25 = 1.5. The position is not clamped here; the slider's range keeps
// it within 0 to 75.
double SpeedPanel::speedAt(int position)
{
    // Rounded to hundredths, so the state holds 1.5 rather than 1.5000000000000002.
    return std::round((kSlowest + position * kStep) * 100.0) / 100.0;
}

SpeedPanel::SpeedPanel(EditProvider &edit, QWidget *parent)
    : QScrollArea(parent)
    , m_edit(edit)
{
    setObjectName(QStringLiteral("speedPanel"));
    QVBoxLayout *column = edit_parts::scrollingColumn(this);
    QWidget *content = column->parentWidget();
    m_file = new CurrentFileCard(content);
    column->addWidget(m_file);

    column->addWidget(new SectionHeader(QStringLiteral("speed"), QStringLiteral("재생 속도"), content));
    m_chips = new ChipRow(content);
    m_chips->setFilled(true);
    column->addWidget(m_chips);
    for (const auto &[label, value] : speedChips())
        m_chips->addChip(label, QStringLiteral("speedChip_") + label);
    connect(m_chips, &ChipRow::chosen, this,
            [this](int index) { m_edit.setSpeedMultiplier(speedChips()[index].second); });

    column->addSpacing(8);
    auto *card = new SettingsCard(content);
    auto *panel = new QWidget;
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 12, 16, 12);
    panelColumn->setSpacing(6);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(12);
    auto *slow = new QLabel(QStringLiteral("느림"), panel);
    auto *fast = new QLabel(QStringLiteral("빠름"), panel);
    slow->setForegroundRole(QPalette::PlaceholderText);
    fast->setForegroundRole(QPalette::PlaceholderText);
    m_slider = new QSlider(Qt::Horizontal, panel);
    m_slider->setObjectName(QStringLiteral("speedSlider"));
    m_slider->setAccessibleName(QStringLiteral("재생 속도"));
    m_slider->setRange(0, kSteps);
    m_slider->setSingleStep(1);
    // A page step of 5 positions changes the speed by 0.25.
    m_slider->setPageStep(5);
    sliderRow->addWidget(slow);
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(fast);
    panelColumn->addLayout(sliderRow);
    m_value = new QLabel(panel);
    m_value->setObjectName(QStringLiteral("speedValue"));
    QFont bold = m_value->font();
    bold.setWeight(QFont::DemiBold);
    m_value->setFont(bold);
    panelColumn->addWidget(m_value, 0, Qt::AlignHCenter);
    card->addWidget(panel);
    column->addWidget(card);

    auto *apply = edit_parts::applyButton(QStringLiteral("speed"), QStringLiteral("속도 변경 적용"),
                                          QStringLiteral("speedApplyButton"), column);
    column->addStretch(1);

    connect(m_file, &CurrentFileCard::changeRequested, this, [this] { m_edit.setCurrentFile(std::nullopt); });
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int position) { m_edit.setSpeedMultiplier(speedAt(position)); });
    connect(apply, &QAbstractButton::clicked, this, &SpeedPanel::applyRequested);
}

void SpeedPanel::refresh()
{
    m_file->setPath(m_edit.currentFile());
    m_file->setMedia(m_edit.currentFile() ? m_edit.mediaInfo(*m_edit.currentFile()) : std::nullopt);
    const double speed = m_edit.speedMultiplier();
    // Stays -1 when no chip has the speed, as at 1.25×.
    int chosen = -1;
    // Speeds are compared with a tolerance since they are doubles. The chips lie at least 0.25
    // apart, so at most one can match.
    for (int i = 0; i < m_chips->count(); ++i)
        if (std::abs(speedChips()[i].second - speed) < 0.01)
            chosen = i;
    m_chips->setCurrentIndex(chosen);
    {
        // Without the block, moving the slider would write its rounded speed back to the provider:
        // 1.33 sits at position 22, which reads as 1.35. The scope ends the block right after
        // setValue().
        const QSignalBlocker block(m_slider);
        m_slider->setValue(sliderPosition(speed));
    }
    m_value->setText(QStringLiteral("%1× 속도").arg(speed, 0, 'f', 2));
}
