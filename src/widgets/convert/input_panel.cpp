#include "widgets/convert/input_panel.h"

#include "core/support/fire_and_forget.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "widgets/common/pill.h"
#include "widgets/common/settings_card.h"
#include "widgets/convert/file_drop_zone.h"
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
    , m_dropZone(new FileDropZone(this))
    , m_total(new Pill({}, this))
    , m_selected(new Pill({}, this))
    , m_list(new FileListWidget(files, this))
    , m_presetDescription(panelparts::muted(this, QStringLiteral("presetDescription")))
    , m_invert(new QPushButton(QStringLiteral("선택 반전"), this))
{
    setObjectName(QStringLiteral("inputPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(8);
    column->addWidget(panelparts::title(QStringLiteral("입력"), this));
    auto *intro = panelparts::muted(this);
    intro->setText(QStringLiteral("파일을 넣고, 만들고 싶은 결과를 고른 뒤 바로 변환합니다."));
    column->addWidget(intro);

    m_dropZone->setFixedHeight(180);
    connect(m_dropZone, &FileDropZone::filesChosen, this,
            [this](const QStringList &paths) { fireAndForget(m_files.addFiles(paths), "InputPanel.addFiles"); });
    column->addWidget(m_dropZone);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    m_total->setObjectName(QStringLiteral("totalPill"));
    m_total->setIconName(QStringLiteral("folder"));
    m_total->setTone(Pill::Tone::neutral);
    m_selected->setObjectName(QStringLiteral("selectedPill"));
    m_selected->setIconName(QStringLiteral("check"));
    pills->addWidget(m_total);
    pills->addWidget(m_selected);
    pills->addStretch(1);
    column->addLayout(pills);

    auto *card = new SettingsCard(this);
    card->addWidget(m_list);
    column->addWidget(card, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_presetDescription, 1);
    m_invert->setObjectName(QStringLiteral("inputInvertButton"));
    m_invert->setAccessibleName(m_invert->text());
    bottom->addWidget(m_invert, 0, Qt::AlignVCenter);
    column->addLayout(bottom);
    connect(m_invert, &QPushButton::clicked, this, [this] { m_files.invertSelection(); });

    connect(&m_files, &FileListProvider::changed, this, &InputPanel::refresh);
    // The conversion state changes on every progress tick; only its preset shows here.
    connect(&m_convert, &ConvertProvider::changed, this, &InputPanel::refreshPreset);
    refresh();
}

void InputPanel::refreshPreset()
{
    const auto &preset = m_convert.selectedPreset();
    m_presetDescription->setText(preset ? recipetext::presetText(*preset).description
                                        : QStringLiteral("빠른 프리셋 또는 세부 옵션을 골라 작업 레시피를 만드세요."));
}

void InputPanel::refresh()
{
    const int selected = m_files.selectedCount();
    m_total->setText(QStringLiteral("전체 %1개").arg(m_files.files().size()));
    m_selected->setText(QStringLiteral("선택 %1개").arg(selected));
    m_invert->setEnabled(selected > 0);
    refreshPreset();
}
