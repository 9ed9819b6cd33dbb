/*
 * Lets the user set a target size through preset chips, two number fields and an aspect switch.
 * These write to the provider, and refresh() reads the values back to update chips, fields, apply
 * button and refusal, so the panel keeps no size of its own. Nothing here calls refresh(), which
 * has to come from outside after a change and once after construction. The fields are rewritten
 * only where needed, so that a refresh does not disturb typing.
 */
#include "widgets/edit/resize_panel.h"

#include "providers/edit_provider.h"
#include "widgets/common/chip_row.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/section_header.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/edit/current_file_card.h"
#include "widgets/edit/edit_panel_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Shows a number unless the field already reads it (typed as "0720", say): rewriting the
// text under the user's cursor would move the cursor.
void showNumber(QLineEdit *field, int value)
{
    bool parsed = false;
    const int shown = field->text().trimmed().toInt(&parsed);
    // Nor is a field the user is emptying refilled by a refresh that has nothing to do with it.
    if (!parsed && field->hasFocus())
        return;
    // With a value of 720, "0720" is left as typed and "480" is replaced, even in a focused field.
    // Text that is no number is replaced only once the focus has gone.
    if (!parsed || shown != value)
        field->setText(QString::number(value));
}
} // namespace

const QList<ResizePanel::Preset> &ResizePanel::presets()
{
    // The order matters: chips are added in it, and a chip's index is used to look up its preset.
    // For 480p, 480 × 16 / 9 is 853.3, and the width is the even number 854.
    static const QList<Preset> list{{QStringLiteral("4K"), 3840, 2160},
                                    {QStringLiteral("1080p"), 1920, 1080},
                                    {QStringLiteral("720p"), 1280, 720},
                                    {QStringLiteral("480p"), 854, 480},
                                    {QStringLiteral("360p"), 640, 360}};
    return list;
}

ResizePanel::ResizePanel(EditProvider &edit, QWidget *parent)
    : QScrollArea(parent)
    , m_edit(edit)
{
    // Must come before scrollingColumn(), which derives the content widget's name from it.
    setObjectName(QStringLiteral("resizePanel"));
    QVBoxLayout *column = edit_parts::scrollingColumn(this);
    // The controls take this widget as parent, not the scroll area, so that they scroll with the
    // column.
    QWidget *content = column->parentWidget();
    m_file = new CurrentFileCard(content);
    column->addWidget(m_file);

    column->addWidget(new SectionHeader(QStringLiteral("aspect_ratio"), QStringLiteral("해상도 프리셋"), content));
    m_presets = new ChipRow(content);
    m_presets->setFilled(true);
    column->addWidget(m_presets);
    for (const Preset &preset : presets()) {
        OptionChip *chip = m_presets->addChip(preset.label, QStringLiteral("resolutionChip_") + preset.label);
        chip->setTag(QStringLiteral("%1×%2").arg(preset.width).arg(preset.height));
    }
    connect(m_presets, &ChipRow::chosen, this, [this](int index) {
        // The index is valid here because the chips were added one per preset, in the same order.
        const Preset &preset = presets()[index];
        m_edit.setTargetResolution(preset.width, preset.height);
    });

    column->addWidget(new SectionHeader(QStringLiteral("edit"), QStringLiteral("사용자 정의"), content));
    QBoxLayout *fields = edit_parts::row(column);
    m_width = sizeField(QStringLiteral("너비"), QStringLiteral("widthField"), content);
    m_height = sizeField(QStringLiteral("높이"), QStringLiteral("heightField"), content);
    fields->addWidget(m_width);
    fields->addWidget(new QLabel(QStringLiteral("px"), content));
    fields->addSpacing(4);
    fields->addWidget(new QLabel(QStringLiteral("×"), content));
    fields->addSpacing(4);
    fields->addWidget(m_height);
    fields->addWidget(new QLabel(QStringLiteral("px"), content));
    fields->addStretch(1);

    column->addSpacing(8);
    auto *card = new SettingsCard(content);
    auto *aspectRow = card->addRow(new SettingsRow(QStringLiteral("crop_free"), QStringLiteral("비율 유지")));
    aspectRow->setSubtitle(QStringLiteral("원본 비율을 유지하며 레터박스 추가"));
    m_keepAspect = new ToggleSwitch(aspectRow->title(), aspectRow);
    m_keepAspect->setObjectName(QStringLiteral("keepAspectSwitch"));
    aspectRow->addControl(m_keepAspect);
    column->addWidget(card);

    // Its label contains the target size, so it stays empty until refresh().
    m_apply = edit_parts::applyButton(QStringLiteral("photo_size_select_large"), QString(),
                                      QStringLiteral("resizeApplyButton"), column);
    m_refusal = edit_parts::refusalNotice(QStringLiteral("resizeRefusal"), column);
    column->addStretch(1);

    // Asking for another file just clears the current one; no picker is opened here.
    connect(m_file, &CurrentFileCard::changeRequested, this, [this] { m_edit.setCurrentFile(std::nullopt); });
    // A size counts once typing ends (Enter, or leaving the field), not at every digit.
    connect(m_width, &QLineEdit::editingFinished, this, &ResizePanel::onFieldEdited);
    connect(m_height, &QLineEdit::editingFinished, this, &ResizePanel::onFieldEdited);
    // clicked comes from the user alone. The setChecked() in refresh() does not emit it, so a
    // refresh never writes the value back to the provider.
    connect(m_keepAspect, &QAbstractButton::clicked, this, [this](bool on) { m_edit.setMaintainAspectRatio(on); });
    connect(m_apply, &QAbstractButton::clicked, this, &ResizePanel::applyRequested);
}

QLineEdit *ResizePanel::sizeField(const QString &placeholder, const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(90);
    return field;
}

// Works only as a slot of the two fields, because sender() tells which one has finished and is
// null in a direct call. Leaving a field unchanged also ends up here and stores the same value
// once more.
void ResizePanel::onFieldEdited()
{
    // Only the field that parses counts; the other dimension keeps the stored value, and text
    // that is not a whole number gives the field its value back. A size that parses but cannot
    // be made is kept, so the refusal under the button can say why.
    auto *field = qobject_cast<QLineEdit *>(sender());
    bool parsed = false;
    const int value = field->text().trimmed().toInt(&parsed);
    if (!parsed) {
        // With a stored width of 1280, "12a" or an empty width field turns back into "1280", and
        // the provider is not touched.
        field->setText(QString::number(field == m_width ? m_edit.targetWidth() : m_edit.targetHeight()));
        return;
    }
    // Typing 720 as the height while the stored width is 1920 sets 1920×720; the aspect switch
    // plays no part in this.
    if (field == m_width)
        m_edit.setTargetResolution(value, m_edit.targetHeight());
    else
        m_edit.setTargetResolution(m_edit.targetWidth(), value);
}

void ResizePanel::refresh()
{
    m_file->setPath(m_edit.currentFile());
    const int width = m_edit.targetWidth();
    const int height = m_edit.targetHeight();
    const auto &all = presets();
    // Both dimensions must match: 1920×1080 marks the chip at index 1, while 1920×800 matches none
    // and gives -1, so that no chip stays marked.
    const auto chosen = std::find_if(
        all.begin(), all.end(), [&](const Preset &preset) { return preset.width == width && preset.height == height; });
    m_presets->setCurrentIndex(chosen == all.end() ? -1 : static_cast<int>(chosen - all.begin()));
    showNumber(m_width, width);
    showNumber(m_height, height);
    m_keepAspect->setChecked(m_edit.maintainAspectRatio());
    // Media info is asked for only when there is a current file; otherwise the card is given none,
    // so nothing from an earlier file is passed on.
    m_file->setMedia(m_edit.currentFile() ? m_edit.mediaInfo(*m_edit.currentFile()) : std::nullopt);
    // Covers sizes that parse but are refused: onFieldEdited() stores them, and the reason appears
    // here.
    edit_parts::showRefusal(m_apply, m_refusal, m_edit.refusal(EditOperation::resize));
    m_apply->setText(QStringLiteral("%1×%2로 변경").arg(width).arg(height));
    m_apply->setAccessibleName(m_apply->text());
    // The label's length varies with the size, from "640×360로 변경" to "3840×2160로 변경", so the
    // layout is told to ask for the button's size again.
    m_apply->updateGeometry();
}
