/*
 * Builds the settings page of a conversion and keeps it equal to the state held by the providers.
 * A choice in a control goes to the ConvertProvider, and the changed signals of the three
 * providers lead back to refresh, which writes the current values into the widgets. While the
 * panel is hidden a change just marks it stale, and the next show event catches up. The build
 * functions create the widgets mostly without values, so all of them must have run before the
 * first refresh. Starting a conversion and showing results leave the panel as signals.
 */
#include "widgets/convert/recipe_panel.h"

#include "base/platform/reveal_file.h"
#include "models/enum_attributes.h"
#include "models/file_item.h"
#include "models/recipe_fit.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "providers/settings_provider.h"
#include "widgets/common/chip_row.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/notice.h"
#include "widgets/common/option_chip.h"
#include "widgets/common/pill.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/section_header.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/theme.h"
#include "widgets/common/toolbar_button.h"
#include "widgets/convert/audio_settings_panel.h"
#include "widgets/convert/media_text.h"
#include "widgets/convert/panel_parts.h"
#include "widgets/convert/recipe_text.h"
#include "widgets/convert/summary_tile.h"
#include "widgets/convert/video_settings_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Stands in for the path when no output folder is set. It is wording for the eye and must not
// reach the provider as a folder.
const QString kSameFolder = QStringLiteral("원본 파일과 같은 위치");

// Returns the card, not the content, because the card is what goes into the caller's layout;
// callers keep their own pointer to the content.
QWidget *cardOf(QWidget *content, QWidget *parent)
{
    auto *card = new SettingsCard(parent);
    card->addWidget(content);
    return card;
}

} // namespace

// The order of the calls is the order of the sections on screen. refresh() at the end writes to
// labels, tiles, chips and notices from all of them, so a new section has to be built before it.
RecipePanel::RecipePanel(ConvertProvider &convert, FileListProvider &files, SettingsProvider &settings, QWidget *parent)
    : QWidget(parent)
    , m_convert(convert)
    , m_files(files)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("recipePanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("recipeScroll"));
    // The content follows the width of the viewport and there is no horizontal scroll bar, so
    // whatever is added to the column has to cope with a narrow panel.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll, 1);

    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("recipeContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(6);
    column->addWidget(buildWorkflowCard(content));

    column->addWidget(new SectionHeader(QStringLiteral("bolt"), QStringLiteral("빠른 작업 레시피"), content));
    m_presets = new ChipRow(content);
    m_presets->setObjectName(QStringLiteral("presetChips"));
    // A chip's index is its position in recipetext::presets(). The chosen handler below and the
    // search in refresh both count on that, so leaving out a preset here would make a click apply
    // the wrong one.
    for (const recipetext::PresetText &preset : recipetext::presets()) {
        OptionChip *chip = m_presets->addChip(preset.label, QStringLiteral("preset_") + enumName(preset.preset));
        chip->setIconName(preset.iconName);
        chip->setFilled(true);
        chip->setToolTip(preset.description);
    }
    connect(m_presets, &ChipRow::chosen, this,
            [this](int index) { m_convert.applyPreset(recipetext::presets().at(index).preset); });
    column->addWidget(m_presets);

    column->addWidget(buildOverview(content));
    column->addWidget(buildOutputFolder(content));
    column->addWidget(buildFormats(content));

    m_audioOnly = new Notice(Notice::Kind::warning, content);
    m_audioOnly->setObjectName(QStringLiteral("audioExtractionNotice"));
    m_audioOnly->setIconName(QStringLiteral("music_note"));
    m_audioOnly->setTitle(QStringLiteral("오디오 추출 작업"));
    column->addSpacing(8);
    column->addWidget(m_audioOnly);

    // Header and panel share one container, so refresh can hide both with a single call when the
    // output format carries no video.
    m_videoSection = new QWidget(content);
    auto *videoColumn = new QVBoxLayout(m_videoSection);
    videoColumn->setContentsMargins(0, 0, 0, 0);
    videoColumn->addWidget(
        new SectionHeader(QStringLiteral("videocam"), QStringLiteral("비디오 설정"), m_videoSection));
    m_video = new VideoSettingsPanel(m_videoSection);
    // The section header above already names the panel; its own title would say it twice.
    m_video->setTitleVisible(false);
    m_video->setContentsMargins(16, 12, 16, 14);
    videoColumn->addWidget(cardOf(m_video, m_videoSection));
    column->addWidget(m_videoSection);
    connect(m_video, &VideoSettingsPanel::settingsChanged, this,
            [this](const VideoSettings &video) { m_convert.setVideoSettings(video); });

    column->addWidget(new SectionHeader(QStringLiteral("volume_up"), QStringLiteral("오디오 설정"), content));
    m_audio = new AudioSettingsPanel(content);
    m_audio->setTitleVisible(false);
    m_audio->setContentsMargins(16, 8, 16, 14);
    column->addWidget(cardOf(m_audio, content));
    connect(m_audio, &AudioSettingsPanel::settingsChanged, this,
            [this](const AudioSettings &audio) { m_convert.setAudioSettings(audio); });
    // Takes up the spare height of a tall window, so the sections stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);

    // Added to the outer layout and not to the scrolled column, so the start button and its
    // explanation stay in sight however far the settings are scrolled.
    outer->addWidget(buildFooter());

    connect(&m_convert, &ConvertProvider::changed, this, &RecipePanel::refreshWhenShown);
    connect(&m_files, &FileListProvider::changed, this, &RecipePanel::refreshWhenShown);
    connect(&m_settings, &SettingsProvider::changed, this, &RecipePanel::refreshWhenShown);
    // Called directly, because the panel is not visible yet and refreshWhenShown would just mark
    // it stale.
    refresh();
}

// A burst of changes while the panel is hidden, such as a long list being probed, costs one flag
// here and a single refresh on the next show. Until then the widgets hold old values, so code that
// needs the current state should ask the providers. A hidden ancestor counts as hidden too.
void RecipePanel::refreshWhenShown()
{
    if (isVisible())
        refresh();
    else
        m_stale = true;
}

// The show event arrives before the first paint, so the panel does not flash its old values.
// refresh clears the stale mark itself.
void RecipePanel::showEvent(QShowEvent *event)
{
    if (m_stale)
        refresh();
    QWidget::showEvent(event);
}

// Creates the label, the description and the pills without text; refresh fills them in and hides
// the preset pill while no preset is chosen.
QWidget *RecipePanel::buildWorkflowCard(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("workflowCard"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    m_workflowIcon = new IconLabel(QStringLiteral("sync"), 32, box);
    m_workflowIcon->setColor(QColor(theme::kAccentBlue));
    row->addWidget(m_workflowIcon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_workflowLabel = panelparts::title({}, box);
    m_workflowLabel->setObjectName(QStringLiteral("workflowLabel"));
    QFont large = m_workflowLabel->font();
    large.setPointSizeF(large.pointSizeF() * 1.2);
    m_workflowLabel->setFont(large);
    texts->addWidget(m_workflowLabel);
    m_workflowDescription = panelparts::muted(box, QStringLiteral("workflowDescription"));
    texts->addWidget(m_workflowDescription);
    auto *pills = new QWidget(box);
    auto *flow = new FlowLayout(pills, 6);
    m_outputPill = new Pill({}, pills);
    m_outputPill->setObjectName(QStringLiteral("outputPill"));
    m_outputPill->setIconName(QStringLiteral("inventory_2"));
    m_filesPill = new Pill({}, pills);
    m_filesPill->setObjectName(QStringLiteral("workFilesPill"));
    m_filesPill->setIconName(QStringLiteral("description"));
    m_filesPill->setTone(Pill::Tone::neutral);
    m_presetPill = new Pill({}, pills);
    m_presetPill->setObjectName(QStringLiteral("presetPill"));
    m_presetPill->setIconName(QStringLiteral("auto_awesome"));
    m_presetPill->setTone(Pill::Tone::success);
    for (Pill *pill : {m_outputPill, m_filesPill, m_presetPill})
        flow->addWidget(pill);
    texts->addSpacing(4);
    texts->addWidget(pills);
    row->addLayout(texts, 1);
    return cardOf(box, parent);
}

// The tiles start with an icon and a caption. Four of them get their values in refresh; the size
// tile is filled, or hidden, by refreshEstimate.
QWidget *RecipePanel::buildOverview(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionHeader(QStringLiteral("summarize"), QStringLiteral("작업 요약"), box));
    auto *tiles = new QWidget(box);
    tiles->setObjectName(QStringLiteral("recipeOverview"));
    auto *flow = new FlowLayout(tiles, 8);
    m_formatTile = new SummaryTile(QStringLiteral("description"), QStringLiteral("출력 포맷"), tiles);
    m_folderTile = new SummaryTile(QStringLiteral("folder"), QStringLiteral("저장 위치"), tiles);
    m_videoTile = new SummaryTile(QStringLiteral("videocam"), QStringLiteral("비디오 처리"), tiles);
    m_audioTile = new SummaryTile(QStringLiteral("volume_up"), QStringLiteral("오디오 처리"), tiles);
    m_sizeTile = new SummaryTile(QStringLiteral("data_usage"), QStringLiteral("예상 크기"), tiles);
    m_formatTile->setObjectName(QStringLiteral("formatTile"));
    m_folderTile->setObjectName(QStringLiteral("folderTile"));
    m_videoTile->setObjectName(QStringLiteral("videoTile"));
    m_audioTile->setObjectName(QStringLiteral("audioTile"));
    m_sizeTile->setObjectName(QStringLiteral("sizeTile"));
    for (SummaryTile *tile : {m_formatTile, m_folderTile, m_videoTile, m_audioTile, m_sizeTile})
        flow->addWidget(tile);
    column->addWidget(tiles);
    return box;
}

// The two buttons set the two states of one optional: the first a chosen path, the second nullopt,
// which means writing beside each input. refresh shows the second while a folder is set, as it
// would otherwise have nothing to undo.
QWidget *RecipePanel::buildOutputFolder(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionHeader(QStringLiteral("folder"), QStringLiteral("출력 위치"), box));
    auto *rowBox = new QWidget(box);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(14, 8, 10, 8);
    m_folder = new ElidedLabel(rowBox);
    // The cast holds because m_folder was given an ElidedLabel just above; refresh casts it the
    // same way, so a different kind of label here would break both places. Cutting in the middle
    // keeps the start of the path and the last folder's name readable.
    static_cast<ElidedLabel *>(m_folder)->setElideMode(Qt::ElideMiddle);
    m_folder->setObjectName(QStringLiteral("outputFolder"));
    row->addWidget(m_folder, 1);
    auto *change = new QPushButton(QStringLiteral("변경"), rowBox);
    change->setObjectName(QStringLiteral("changeFolderButton"));
    change->setAccessibleName(QStringLiteral("출력 위치 변경"));
    // The way back from a chosen (or default) folder to writing beside each input.
    m_sameFolder = new QPushButton(QStringLiteral("원본 위치로"), rowBox);
    m_sameFolder->setObjectName(QStringLiteral("sameFolderButton"));
    m_sameFolder->setAccessibleName(QStringLiteral("출력 위치를 원본 파일과 같은 위치로"));
    m_sameFolder->setToolTip(kSameFolder);
    row->addWidget(m_sameFolder);
    row->addWidget(change);
    connect(change, &QPushButton::clicked, this, &RecipePanel::chooseFolder);
    connect(m_sameFolder, &QPushButton::clicked, this, [this] { m_convert.setOutputDirectory(std::nullopt); });
    column->addWidget(cardOf(rowBox, box));
    return box;
}

QWidget *RecipePanel::buildFormats(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new SectionHeader(QStringLiteral("description"), QStringLiteral("출력 포맷"), box));
    auto *note = panelparts::muted(box);
    note->setText(QStringLiteral("작업 목표에 맞는 포맷을 바로 고를 수 있게 비디오/오디오를 함께 보여줍니다."));
    column->addWidget(note);
    // Builds one captioned row of format chips and returns it, so that refresh can mark the
    // current one. Both rows set the same single output format of the recipe.
    const auto group = [this, box, column](const QString &caption, const QList<ContainerFormat> &formats,
                                           const QString &objectName) {
        column->addWidget(panelparts::caption(caption, box));
        auto *chips = new ChipRow(box);
        chips->setObjectName(objectName);
        for (const ContainerFormat format : formats) {
            OptionChip *chip = chips->addChip(quorvel::displayName(format),
                                              QStringLiteral("format_") + enumName(format));
            chip->setTag(recipetext::extensionTag(format));
            chip->setFilled(true);
        }
        // The list is captured by value: the handler lives as long as the chips, while the
        // parameter is gone once the panel is built. The index of a chip is its position in that
        // list.
        connect(chips, &ChipRow::chosen, this,
                [this, formats](int index) { m_convert.setOutputFormat(formats.at(index)); });
        column->addWidget(chips);
        return chips;
    };
    m_videoFormats = group(QStringLiteral("비디오 포맷"), recipetext::videoContainers(),
                           QStringLiteral("videoFormats"));
    m_audioFormats = group(QStringLiteral("오디오 포맷"), recipetext::audioContainers(),
                           QStringLiteral("audioFormats"));
    m_mismatch = new Notice(Notice::Kind::warning, box);
    m_mismatch->setObjectName(QStringLiteral("codecMismatchNotice"));
    m_mismatch->setTitle(QStringLiteral("코덱과 포맷이 맞지 않습니다"));
    column->addSpacing(4);
    column->addWidget(m_mismatch);
    return box;
}

QWidget *RecipePanel::buildFooter()
{
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("recipeFooter"));
    footer->setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 10, 24, 12);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // What will happen is said whole, on two lines when the window is narrow; the hint under it
    // keeps to one line, cut, with the whole of it in its tooltip.
    m_footerText = new QLabel(footer);
    m_footerText->setWordWrap(true);
    // Keeps QLabel from guessing whether the text is markup.
    m_footerText->setTextFormat(Qt::PlainText);
    m_footerText->setObjectName(QStringLiteral("footerText"));
    QFont semi = m_footerText->font();
    semi.setWeight(QFont::DemiBold);
    m_footerText->setFont(semi);
    m_footerHint = new ElidedLabel(footer);
    m_footerHint->setObjectName(QStringLiteral("footerHint"));
    // A palette role instead of a fixed colour, so the dimmed text follows a change of the
    // palette.
    m_footerHint->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_footerHint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_footerHint->setFont(small);
    texts->addWidget(m_footerText);
    texts->addWidget(m_footerHint);
    row->addLayout(texts, 1);
    m_results = new ToolbarButton(QStringLiteral("visibility"), QStringLiteral("결과 보기"), footer);
    m_results->setObjectName(QStringLiteral("showResultsButton"));
    m_results->setLook(ToolbarButton::Look::highlighted);
    connect(m_results, &QAbstractButton::clicked, this, &RecipePanel::showResultsRequested);
    row->addWidget(m_results);
    m_start = new ToolbarButton(QStringLiteral("play_arrow"), QString(), footer);
    m_start->setObjectName(QStringLiteral("startButton"));
    // The large start button keeps its shape while it waits (greyed), so it still reads as the
    // button that starts, beside the reason it waits.
    m_start->setLook(ToolbarButton::Look::primary);
    connect(m_start, &QAbstractButton::clicked, this, &RecipePanel::startRequested);
    row->addWidget(m_start);
    return footer;
}

// Starts the picker at the current folder, or with an empty string when none is set. A failure, an
// empty list or an empty first path leaves the folder as it was, so an empty string cannot arrive
// where nullopt is the way to say "beside the input".
void RecipePanel::chooseFolder()
{
    const PickResult picked = Dialogs::current().pickFolder(this, QStringLiteral("출력 위치 선택"),
                                                            m_convert.outputDirectory().value_or(QString()));
    if (!picked.failure && !picked.paths.isEmpty() && !picked.paths.constFirst().isEmpty())
        m_convert.setOutputDirectory(picked.paths.constFirst());
}

// Writes everything anew without comparing it with what was shown before, so it can run at any
// time and any number of times once the widgets exist. A control added to the panel needs its line
// here, or it will keep its first value when a preset or another part of the program changes the
// recipe.
void RecipePanel::refresh()
{
    m_stale = false;
    const ConvertSettings &settings = m_convert.settings();
    const ContainerFormat format = settings.outputFormat;
    const QString container = quorvel::displayName(format);
    const bool video = quorvel::isVideoFormat(format);
    const auto &preset = m_convert.selectedPreset();
    const int listed = static_cast<int>(m_files.files().size());
    const int selected = m_files.selectedCount();

    const recipetext::Workflow workflow = recipetext::workflow(settings);
    m_workflowIcon->setIconName(workflow.iconName);
    m_workflowLabel->setText(workflow.label);
    m_workflowDescription->setText(workflow.description);
    m_outputPill->setText(QStringLiteral("출력 ") + container);
    // With 3 of 10 files selected the pill says 3, and with none selected it says 10. The footer
    // below makes no such fallback: without a selection it asks for one.
    m_filesPill->setText(QStringLiteral("작업 파일 %1개").arg(selected > 0 ? selected : listed));
    m_presetPill->setVisible(preset.has_value());
    if (preset)
        m_presetPill->setText(QStringLiteral("프리셋 ") + recipetext::presetText(*preset).label);

    // Stays at -1 without a preset, which leaves no chip to mark. The test of preset in the loop's
    // condition also keeps the empty optional from being read.
    int presetIndex = -1;
    for (int i = 0; preset && i < recipetext::presets().size(); ++i)
        if (recipetext::presets().at(i).preset == *preset)
            presetIndex = i;
    m_presets->setCurrentIndex(presetIndex);

    const QString folder = m_convert.outputDirectory().value_or(kSameFolder);
    m_formatTile->setValue(container);
    m_folderTile->setValue(folder);
    // Three outcomes: an audio format drops the video, a video format with video settings names
    // their codec, and one without them keeps the source stream as it is.
    m_videoTile->setValue(!video                       ? QStringLiteral("자동 제거")
                              : settings.videoSettings ? quorvel::displayName(settings.videoSettings->codec)
                                                       : QStringLiteral("원본 유지"));
    m_audioTile->setValue(quorvel::displayName(settings.audioSettings.codec));
    refreshEstimate();
    static_cast<ElidedLabel *>(m_folder)->setFullText(folder);
    m_sameFolder->setVisible(m_convert.outputDirectory().has_value());

    // The format is normally in just one of the two lists; indexOf gives -1 for the other, so
    // picking an audio format takes the mark off the video row and the other way round.
    m_videoFormats->setCurrentIndex(static_cast<int>(recipetext::videoContainers().indexOf(format)));
    m_audioFormats->setCurrentIndex(static_cast<int>(recipetext::audioContainers().indexOf(format)));
    // The notice explains the conflict but blocks nothing itself; whether the button works is
    // decided by startRule further down.
    const std::optional<QString> mismatch = quorvel::recipeMismatch(settings);
    m_mismatch->setVisible(mismatch.has_value());
    if (mismatch)
        m_mismatch->setText(*mismatch);

    m_audioOnly->setVisible(!video);
    m_audioOnly->setText(container
                         + QStringLiteral(" 출력은 비디오 스트림을 자동으로 제거하고 오디오 옵션만 적용합니다."));
    m_videoSection->setVisible(video);
    // The offered accelerators are what this panel reads from the settings provider, and the
    // reason it listens to that provider's changes.
    m_video->setAccelerators(m_settings.offeredAccelerators());
    // No video settings means the stream is kept, yet the panel needs a record to show, so it is
    // given the standard one. The recipe itself is not changed by that.
    m_video->setSettings(settings.videoSettings.value_or(VideoSettings::standard()));
    m_audio->setSettings(settings.audioSettings);

    // Sets the text and the accessible name together, so a screen reader does not announce an
    // earlier sentence.
    const auto footerText = [this](const QString &text) {
        m_footerText->setText(text);
        m_footerText->setAccessibleName(text);
    };
    auto *footerHint = static_cast<ElidedLabel *>(m_footerHint);
    if (selected > 0) {
        footerText(QStringLiteral("%1개 파일을 %2로 변환합니다.").arg(selected).arg(container));
        footerHint->setFullText(QStringLiteral("실행 후 결과 파일은 히스토리에서 바로 %1로 열 수 있습니다.")
                                    .arg(platform::fileManagerName()));
    } else {
        footerText(QStringLiteral("먼저 변환할 파일을 선택하세요."));
        footerHint->setFullText(QStringLiteral("파일 추가 후 빠른 작업 레시피 또는 세부 옵션을 조정하세요."));
    }
    // A recipe bound to fail does not start; the button says why instead.
    const StartRule rule = m_convert.startRule(selected);
    // The empty selection is tested before the rule, so that the caption then asks for files and
    // not for a codec check. Any other refusal gets the codec caption, so a new kind of refusal in
    // startRule would need its own case here; the tooltip carries the rule's own reason either
    // way.
    m_start->setText(selected == 0       ? QStringLiteral("파일 선택 필요")
                         : !rule.enabled ? QStringLiteral("코덱 확인 필요")
                                         : container + QStringLiteral(" 만들기"));
    m_start->setToolTip(rule.reason);
    // Reads the caption back, so it has to come after setText.
    m_start->setAccessibleName(m_start->text());
    m_start->setEnabled(rule.enabled);
}

// Estimates one file and not the whole batch: the first selected, or the first listed when none is
// selected. With 20 files selected the tile still speaks of the first of them.
void RecipePanel::refreshEstimate()
{
    // Both lists are held in locals because reference points into one of them and is used down to
    // the end of the function.
    const QList<FileItem> selected = m_files.selectedFiles();
    const QList<FileItem> files = m_files.files();
    const FileItem *reference = !selected.isEmpty() ? &selected.constFirst()
        : files.isEmpty()                           ? nullptr
                                                    : &files.constFirst();
    // Without files, or while the reference file has no media info, the tile is hidden; a later
    // file that has already been probed is not used in its place.
    const bool known = reference && reference->mediaInfo();
    m_sizeTile->setVisible(known);
    if (!known)
        return;
    // The estimate is in mebibytes and the formatter takes bytes: 29.5 becomes 29.5 × 1048576 =
    // 30932992. The cast cuts off any fraction of a byte.
    const double mebibytes = m_convert.estimateOutputSize(*reference->mediaInfo());
    m_sizeTile->setValue(mediatext::estimate(static_cast<qint64>(mebibytes * 1048576.0)));
}
