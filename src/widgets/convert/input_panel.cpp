/*
 * Builds the input column of the convert page and keeps it in step with two providers. User
 * actions go out to the file provider, and the widgets change only when a provider emits changed:
 * the file provider's signal runs refresh(), the conversion provider's runs the narrower
 * refreshPreset(). Both providers are held by reference, so they must outlive the panel.
 */
#include "widgets/convert/input_panel.h"

#include "base/support/fire_and_forget.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/pill.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/settings_card.h"
#include "widgets/convert/file_list_widget.h"
#include "widgets/convert/panel_parts.h"
#include "widgets/convert/recipe_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

InputPanel::InputPanel(FileListProvider &files, ConvertProvider &convert, QWidget *parent)
    : QWidget(parent)
    , m_files(files)
    , m_convert(convert)
    , m_dropZone(new DropZone(DropZone::Picker::multiple, this))
    , m_pills(new QWidget(this))
    , m_card(new SettingsCard(this))
    , m_total(new Pill({}, this))
    , m_selected(new Pill({}, this))
    , m_list(new FileListWidget(files, this))
    , m_presetDescription(new ElidedLabel(this))
    , m_invert(new QPushButton(QStringLiteral("선택 반전"), this))
{
    setObjectName(QStringLiteral("inputPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 10);
    column->setSpacing(6);
    // One line, cut where the room ends (the whole text is its tooltip): in the smallest window
    // every line here is a line less of the file list.
    m_presetDescription->setObjectName(QStringLiteral("presetDescription"));
    m_presetDescription->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_presetDescription->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_presetDescription->setFont(small);
    column->addWidget(panelparts::title(QStringLiteral("입력"), this));
    auto *intro = panelparts::muted(this);
    intro->setText(QStringLiteral("파일을 넣고, 만들고 싶은 결과를 고른 뒤 바로 변환합니다."));
    column->addWidget(intro);

    m_dropZone->setObjectName(QStringLiteral("fileDropZone"));
    // The vertical Expanding policy lets the drop zone fill the column while the card below is
    // hidden.
    m_dropZone->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The handler doesn't touch the widgets: addFiles() is started and left to run, and the panel
    // updates when the provider reports a change.
    connect(m_dropZone, &DropZone::filesChosen, this,
            [this](const QStringList &paths) { fireAndForget(m_files.addFiles(paths), "InputPanel.addFiles"); });
    column->addWidget(m_dropZone);

    auto *pills = new QHBoxLayout(m_pills);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(6);
    m_total->setObjectName(QStringLiteral("totalPill"));
    m_total->setIconName(QStringLiteral("folder"));
    m_total->setTone(Pill::Tone::neutral);
    m_selected->setObjectName(QStringLiteral("selectedPill"));
    m_selected->setIconName(QStringLiteral("check"));
    pills->addWidget(m_total);
    pills->addWidget(m_selected);
    // The stretch takes the spare width, so both pills stay at the left at their own size.
    pills->addStretch(1);
    column->addWidget(m_pills);

    m_card->addWidget(m_list);
    // As the only column entry with a stretch factor, the card gets the spare height once it is
    // visible. A hidden widget takes no room in a box layout, which leaves that height to the drop
    // zone.
    column->addWidget(m_card, 1);

    auto *bottom = new QHBoxLayout;
    // The description gets all the width the button leaves, so it is the text that gives way in a
    // narrow panel.
    bottom->addWidget(m_presetDescription, 1);
    m_invert->setObjectName(QStringLiteral("inputInvertButton"));
    m_invert->setAccessibleName(m_invert->text());
    bottom->addWidget(m_invert, 0, Qt::AlignVCenter);
    column->addLayout(bottom);
    connect(m_invert, &QPushButton::clicked, this, [this] { m_files.invertSelection(); });

    connect(&m_files, &FileListProvider::changed, this, &InputPanel::refresh);
    // The conversion state changes on every progress tick; only its preset shows here.
    connect(&m_convert, &ConvertProvider::changed, this, &InputPanel::refreshPreset);
    // The signals only report later changes, so the first state has to be read here. It comes last
    // because refresh() uses widgets set up above.
    refresh();
}

void InputPanel::refreshPreset()
{
    const auto &preset = m_convert.selectedPreset();
    // There may be no selected preset, so it is tested before it is dereferenced; without one the
    // line shows a hint to choose a preset or options.
    m_presetDescription->setFullText(preset
                                         ? recipetext::presetText(*preset).description
                                         : QStringLiteral("빠른 프리셋 또는 세부 옵션을 골라 작업 레시피를 만드세요."));
}

void InputPanel::refresh()
{
    // One drop zone at a time: a large one while nothing is listed (the empty list would only
    // repeat it), then a one-line one above the list, which takes the room.
    const bool empty = m_files.files().isEmpty();
    // The mode is switched before the 180 pixel minimum is set, so in an empty list that minimum
    // holds whatever limits the switch itself puts on the height.
    m_dropZone->setCompact(!empty);
    if (empty)
        m_dropZone->setMinimumHeight(180);
    m_card->setVisible(!empty);
    const int selected = m_files.selectedCount();
    // The total counts every listed file, selected or not: five files with two selected give 5
    // here and 2 in the other pill.
    m_total->setText(QStringLiteral("전체 %1개").arg(m_files.files().size()));
    m_selected->setText(QStringLiteral("선택 %1개").arg(selected));
    m_invert->setEnabled(selected > 0);
    // Called from here too, so the constructor's single refresh() also fills the preset line.
    refreshPreset();
}
