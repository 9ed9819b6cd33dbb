/*
 * Builds a scrolling page of setting cards and keeps its controls in step with the settings store.
 * The constructor creates the cards section by section, subscribes to the store and the FFmpeg
 * setup provider, then fills the controls through refresh(). User input goes one way round: a
 * control's signal starts a store setter, the store's change signal calls refresh(), and refresh()
 * writes the stored values back. The enum popups rely on list position being equal to the enum's
 * index, so both orders must stay alike. Coroutines that wait on the FFmpeg provider check
 * afterwards that the page still exists.
 */
#include "pages/settings_page.h"

#include "base/support/debug_log.h"
#include "base/support/fire_and_forget.h"
#include "base/support/quorvel_exception.h"
#include "context/app_context.h"
#include "models/enum_attributes.h"
#include "providers/ffmpeg_setup_provider.h"
#include "providers/settings_provider.h"
#include "providers/tool_install_provider.h"
#include "widgets/common/combo_accessibility.h"
#include "widgets/common/dialogs.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/section_header.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/settings/dependency_settings_panel.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Collects the display names in the order of enumValues(). The popups' handlers cast the chosen
// row straight back to the enum, so this order must match the enumerators' values: row 2 has to be
// the enumerator whose value is 2. Sorting or filtering the names here would store the wrong
// choice.
template<class E>
QStringList namesOf(QString (*name)(E))
{
    QStringList names;
    for (const E value : enumValues<E>())
        names << name(value);
    return names;
}

// The switch has no default branch, so a compiler can warn when a new mode lacks a text. A value
// outside the enum falls through to an empty subtitle.
QString themeSubtitle(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("시스템 설정에 따름");
    case ThemeMode::light:
        return QStringLiteral("밝은 모드");
    case ThemeMode::dark:
        return QStringLiteral("어두운 모드");
    }
    return {};
}

// Runs parallel to kLocaleNames: the popup shows the names, the store keeps the codes, and the row
// number links them. Row 1 shows "English" and stores "en". A new language needs an entry at the
// same position in both lists.
const QStringList kLocaleCodes{QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("ja")};
const QStringList kLocaleNames{QStringLiteral("한국어"), QStringLiteral("English"), QStringLiteral("日本語")};

// The minimum width together with right alignment leaves room for a second digit, so going from 9
// to 10 need not shift the slider beside it.
QLabel *valueLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setMinimumWidth(28);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Both steps are 1, so the arrow keys and the page keys alike move by a single value. QSlider's
// default page step of 10 would jump across the whole range of a short slider such as 1 to 8.
QSlider *slider(QWidget *parent, const QString &objectName, int low, int high, const QString &accessibleName)
{
    auto *result = new QSlider(Qt::Horizontal, parent);
    result->setObjectName(objectName);
    result->setRange(low, high);
    result->setSingleStep(1);
    result->setPageStep(1);
    result->setFixedWidth(180);
    result->setAccessibleName(accessibleName);
    return result;
}

} // namespace

SettingsPage::SettingsPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_settings(context.providers().get<SettingsProvider>())
{
    setObjectName(QStringLiteral("settingsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Lets the content follow the width of the viewport, so the cards stretch with the window
    // instead of keeping their size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 12, 28, 28);
    column->setSpacing(4);

    column->addWidget(new SectionHeader(QStringLiteral("settings"), QStringLiteral("일반"), content));
    column->addWidget(generalSection(content));
    column->addWidget(
        new SectionHeader(QStringLiteral("build"), QStringLiteral("필수 도구 (FFmpeg / FFprobe)"), content));
    m_dependencies = new DependencySettingsPanel(m_context.providers().get<ToolInstallProvider>(), content);
    column->addWidget(m_dependencies);
    column->addWidget(new SectionHeader(QStringLiteral("movie"), QStringLiteral("인코딩"), content));
    column->addWidget(encodingSection(content));
    column->addWidget(new SectionHeader(QStringLiteral("folder"), QStringLiteral("경로"), content));
    column->addWidget(pathsSection(content));
    column->addWidget(new SectionHeader(QStringLiteral("notifications"), QStringLiteral("알림"), content));
    column->addWidget(notificationsSection(content));
    column->addWidget(new SectionHeader(QStringLiteral("info"), QStringLiteral("정보"), content));
    column->addWidget(aboutSection(content));
    // Takes up the spare height, so that on a tall window the cards stay together at the top.
    column->addStretch(1);
    // Comes after the column layout is set and filled, as QScrollArea requires the widget's layout
    // to exist before this call. The scroll area owns the content from here on.
    scroll->setWidget(content);

    // Connected only once every section is built, because refresh() uses the control pointers
    // without a null check. The setup provider is a second source: accelerator problems and the
    // custom path's problem come from it, not from the store.
    connect(&m_settings, &SettingsProvider::changed, this, &SettingsPage::refresh);
    connect(&m_context.providers().get<FFmpegSetupProvider>(), &FFmpegSetupProvider::changed, this,
            &SettingsPage::refresh);
    connect(m_dependencies, &DependencySettingsPanel::installed, this, &SettingsPage::toolsInstalled);
    // Neither signal has fired for this page yet, so the first fill has to be asked for here.
    refresh();
}

// The combo takes its accessible name from the row's title, so the visible label and what a screen
// reader announces cannot drift apart. Items are added before the caller connects its handler, and
// the row number a handler receives is the position in this list.
QComboBox *SettingsPage::popup(const QString &objectName, const QStringList &items, SettingsRow *row)
{
    comboaccessibility::install();
    auto *combo = new QComboBox(row);
    combo->setObjectName(objectName);
    combo->addItems(items);
    combo->setAccessibleName(row->title());
    combo->setMinimumWidth(160);
    // QComboBox defaults to WheelFocus. StrongFocus still accepts Tab and clicks, but scrolling
    // the page over a popup does not move the keyboard focus into it.
    combo->setFocusPolicy(Qt::StrongFocus);
    row->addControl(combo);
    return combo;
}

// Returns the switch unconnected and in its initial state; the caller wires clicked, and refresh()
// sets the stored value later.
ToggleSwitch *SettingsPage::toggle(const QString &objectName, SettingsRow *row)
{
    auto *control = new ToggleSwitch(row->title(), row);
    control->setObjectName(objectName);
    row->addControl(control);
    return control;
}

QWidget *SettingsPage::generalSection(QWidget *parent)
{
    auto *card = new SettingsCard(parent);
    m_themeRow = card->addRow(new SettingsRow(QStringLiteral("palette"), QStringLiteral("테마")));
    m_theme = popup(QStringLiteral("themePopup"),
                    {QStringLiteral("시스템 설정"), QStringLiteral("밝은 모드"), QStringLiteral("어두운 모드")},
                    m_themeRow);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so refresh()
    // cannot trigger a write through it. The cast relies on the three texts above standing in the
    // order of ThemeMode's values.
    connect(m_theme, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setThemeMode(static_cast<ThemeMode>(index)), "SettingsPage");
    });

    m_localeRow = card->addRow(new SettingsRow(QStringLiteral("language"), QStringLiteral("언어")));
    m_locale = popup(QStringLiteral("localePopup"), kLocaleNames, m_localeRow);
    // QStringList::value() gives an empty string for an index out of range, where at() would
    // assert.
    connect(m_locale, &QComboBox::activated, this,
            [this](int index) { fireAndForget(m_settings.setLocale(kLocaleCodes.value(index)), "SettingsPage"); });

    m_concurrencyRow = card->addRow(new SettingsRow(QStringLiteral("layers"), QStringLiteral("최대 동시 작업 수")));
    m_concurrency = slider(m_concurrencyRow, QStringLiteral("concurrencySlider"), 1, 8, m_concurrencyRow->title());
    m_concurrencyValue = valueLabel(m_concurrencyRow, QStringLiteral("concurrencyValue"));
    m_concurrencyRow->addControl(m_concurrency);
    m_concurrencyRow->addControl(m_concurrencyValue);
    // Unlike activated and clicked, valueChanged also fires on a setValue() from code, which is
    // why refresh() has to block the slider's signals. While the handle is dragged each step
    // starts a write. The number beside it is not set here; it follows when the store notifies.
    connect(m_concurrency, &QSlider::valueChanged, this,
            [this](int value) { fireAndForget(m_settings.setMaxConcurrentTasks(value), "SettingsPage"); });
    return card;
}

QWidget *SettingsPage::encodingSection(QWidget *parent)
{
    auto *card = new SettingsCard(parent);
    // Kept as a member because refresh() hides and shows the accelerator row through its card.
    m_encodingCard = card;
    auto *gpuRow = card->addRow(new SettingsRow(QStringLiteral("memory"), QStringLiteral("GPU 가속 사용")));
    gpuRow->setSubtitle(QStringLiteral("하드웨어 인코더/디코더 사용"));
    m_gpu = toggle(QStringLiteral("gpuSwitch"), gpuRow);
    // clicked is emitted for user action only; setChecked() in refresh() emits toggled instead.
    // Connecting to toggled would send each refreshed value back to the store.
    connect(m_gpu, &QAbstractButton::clicked, this,
            [this](bool on) { fireAndForget(m_settings.setUseGpuAccel(on), "SettingsPage"); });

    m_hwRow = card->addRow(new SettingsRow(QStringLiteral("developer_board"), QStringLiteral("선호 하드웨어 가속")));
    // Lists every accelerator of the enum, including those of other platforms. refresh() hides the
    // ones that do not apply, which keeps row number and enum value equal; leaving them out here
    // would shift the rows after them.
    m_hw = popup(QStringLiteral("hwAccelPopup"), namesOf<HardwareAccel>(quorvel::displayName), m_hwRow);
    connect(m_hw, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setPreferredHwAccel(static_cast<HardwareAccel>(index)), "SettingsPage");
    });

    m_videoCodecRow = card->addRow(new SettingsRow(QStringLiteral("videocam"), QStringLiteral("기본 비디오 코덱")));
    m_videoCodec = popup(QStringLiteral("videoCodecPopup"), namesOf<VideoCodec>(quorvel::displayName), m_videoCodecRow);
    connect(m_videoCodec, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setDefaultVideoCodec(static_cast<VideoCodec>(index)), "SettingsPage");
    });

    m_audioCodecRow = card->addRow(new SettingsRow(QStringLiteral("music_note"), QStringLiteral("기본 오디오 코덱")));
    m_audioCodec = popup(QStringLiteral("audioCodecPopup"), namesOf<AudioCodec>(quorvel::displayName), m_audioCodecRow);
    connect(m_audioCodec, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setDefaultAudioCodec(static_cast<AudioCodec>(index)), "SettingsPage");
    });

    m_containerRow = card->addRow(new SettingsRow(QStringLiteral("inventory_2"), QStringLiteral("기본 출력 포맷")));
    m_container = popup(QStringLiteral("containerPopup"), namesOf<ContainerFormat>(quorvel::displayName),
                        m_containerRow);
    connect(m_container, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setDefaultContainerFormat(static_cast<ContainerFormat>(index)), "SettingsPage");
    });

    m_crfRow = card->addRow(new SettingsRow(QStringLiteral("high_quality"), QStringLiteral("기본 CRF 값")));
    m_crf = slider(m_crfRow, QStringLiteral("crfSlider"), 0, 51, m_crfRow->title());
    m_crfValue = valueLabel(m_crfRow, QStringLiteral("crfValue"));
    m_crfRow->addControl(m_crf);
    m_crfRow->addControl(m_crfValue);
    // Works like the concurrency slider: each step is written at once, and refresh() must block
    // this signal when it moves the handle.
    connect(m_crf, &QSlider::valueChanged, this,
            [this](int value) { fireAndForget(m_settings.setDefaultCrf(value), "SettingsPage"); });

    m_presetRow = card->addRow(new SettingsRow(QStringLiteral("speed"), QStringLiteral("기본 인코딩 속도")));
    // Presets are named by label() rather than displayName(), and refresh() uses the same function
    // for the subtitle, so list and subtitle show the same words.
    m_preset = popup(QStringLiteral("presetPopup"), namesOf<EncodingPreset>(quorvel::label), m_presetRow);
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        fireAndForget(m_settings.setDefaultEncodingPreset(static_cast<EncodingPreset>(index)), "SettingsPage");
    });

    auto *twoPassRow = card->addRow(new SettingsRow(QStringLiteral("repeat"), QStringLiteral("기본 2-pass 인코딩")));
    twoPassRow->setSubtitle(QStringLiteral("더 좋은 품질, 시간 2배"));
    m_twoPass = toggle(QStringLiteral("twoPassSwitch"), twoPassRow);
    connect(m_twoPass, &QAbstractButton::clicked, this,
            [this](bool on) { fireAndForget(m_settings.setDefaultTwoPass(on), "SettingsPage"); });
    return card;
}

QWidget *SettingsPage::pathsSection(QWidget *parent)
{
    auto *card = new SettingsCard(parent);
    m_outputRow = card->addRow(new SettingsRow(QStringLiteral("folder"), QStringLiteral("기본 출력 폴더")));
    m_outputRow->subtitleLabel()->setObjectName(QStringLiteral("outputFolderSubtitle"));
    m_clearOutput = new IconButton(QStringLiteral("close"), QStringLiteral("기본 출력 폴더 지우기"), m_outputRow);
    m_clearOutput->setObjectName(QStringLiteral("clearOutputFolderButton"));
    auto *chooseFolder = new IconButton(QStringLiteral("folder_open"), QStringLiteral("폴더 선택"), m_outputRow);
    chooseFolder->setObjectName(QStringLiteral("chooseOutputFolderButton"));
    m_outputRow->addControl(m_clearOutput);
    m_outputRow->addControl(chooseFolder);
    // nullopt stands for "no default folder". refresh() then hides this button and shows the text
    // for saving next to the source file.
    connect(m_clearOutput, &QAbstractButton::clicked, this,
            [this] { fireAndForget(m_settings.setDefaultOutputDirectory(std::nullopt), "SettingsPage"); });
    connect(chooseFolder, &QAbstractButton::clicked, this, &SettingsPage::chooseOutputFolder);

    m_ffmpegPathRow = card->addRow(new SettingsRow(QStringLiteral("terminal"), QStringLiteral("FFmpeg 경로")));
    m_ffmpegPathRow->subtitleLabel()->setObjectName(QStringLiteral("ffmpegPathSubtitle"));
    m_clearFFmpegPath = new IconButton(QStringLiteral("close"), QStringLiteral("FFmpeg 경로 지우기"), m_ffmpegPathRow);
    m_clearFFmpegPath->setObjectName(QStringLiteral("clearFFmpegPathButton"));
    auto *chooseFile = new IconButton(QStringLiteral("description"), QStringLiteral("파일 선택"), m_ffmpegPathRow);
    chooseFile->setObjectName(QStringLiteral("chooseFFmpegFileButton"));
    m_ffmpegPathRow->addControl(m_clearFFmpegPath);
    m_ffmpegPathRow->addControl(chooseFile);
    // Goes through useFFmpeg() and not through a store setter, because the setup provider has to
    // handle the change and listeners of toolsInstalled need to hear of it. Clearing takes the
    // same route as choosing a file.
    connect(m_clearFFmpegPath, &QAbstractButton::clicked, this,
            [this] { fireAndForget(useFFmpeg(std::nullopt), "SettingsPage"); });
    connect(chooseFile, &QAbstractButton::clicked, this, &SettingsPage::chooseFFmpegFile);
    return card;
}

// The subtitles in this card are fixed, so its rows stay local variables and refresh() touches
// only the three switches.
QWidget *SettingsPage::notificationsSection(QWidget *parent)
{
    auto *card = new SettingsCard(parent);
    auto *notifyRow = card->addRow(
        new SettingsRow(QStringLiteral("notifications_active"), QStringLiteral("완료 시 알림")));
    notifyRow->setSubtitle(QStringLiteral("작업 완료 시 시스템 알림 표시"));
    m_notify = toggle(QStringLiteral("notifySwitch"), notifyRow);
    connect(m_notify, &QAbstractButton::clicked, this,
            [this](bool on) { fireAndForget(m_settings.setNotifyOnComplete(on), "SettingsPage"); });
    auto *soundRow = card->addRow(new SettingsRow(QStringLiteral("volume_up"), QStringLiteral("완료 시 소리")));
    soundRow->setSubtitle(QStringLiteral("작업 완료 시 효과음 재생"));
    m_sound = toggle(QStringLiteral("soundSwitch"), soundRow);
    connect(m_sound, &QAbstractButton::clicked, this,
            [this](bool on) { fireAndForget(m_settings.setSoundOnComplete(on), "SettingsPage"); });
    auto *openRow = card->addRow(new SettingsRow(QStringLiteral("folder_open"), QStringLiteral("완료 후 폴더 열기")));
    openRow->setSubtitle(QStringLiteral("작업 완료 시 출력 폴더 자동 열기"));
    m_openFolder = toggle(QStringLiteral("openFolderSwitch"), openRow);
    connect(m_openFolder, &QAbstractButton::clicked, this,
            [this](bool on) { fireAndForget(m_settings.setOpenFolderOnComplete(on), "SettingsPage"); });
    return card;
}

QWidget *SettingsPage::aboutSection(QWidget *parent)
{
    auto *card = new SettingsCard(parent);
    auto *product = card->addRow(new SettingsRow(QStringLiteral("info"), QStringLiteral("Quorvel Pro")));
    product->setSubtitle(QStringLiteral("버전 1.0.0"));
    auto *ffmpeg = card->addRow(new SettingsRow(QStringLiteral("gavel"), QStringLiteral("FFmpeg")));
    ffmpeg->setSubtitle(QStringLiteral("GPL 라이선스"));
    auto *licence = new IconButton(QStringLiteral("open_in_new"), QStringLiteral("FFmpeg 라이선스 보기"), ffmpeg);
    licence->setObjectName(QStringLiteral("ffmpegLicenceButton"));
    ffmpeg->addControl(licence);
    // The licence is asked for on each click rather than when the page is built, so opening the
    // settings does not wait for it.
    connect(licence, &QAbstractButton::clicked, this,
            [this] { fireAndForget(showLicence(), "SettingsPage.showLicence"); });
    return card;
}

// Opens the picker at the stored folder, or with an empty start path when none is set. There are
// three outcomes: a failure is shown, an empty result such as a cancelled dialog leaves the
// setting untouched, and a non-empty first path is stored.
void SettingsPage::chooseOutputFolder()
{
    const PickResult picked = Dialogs::current().pickFolder(this, QStringLiteral("기본 출력 폴더"),
                                                            m_settings.defaultOutputDirectory().value_or(QString()));
    if (picked.failure) {
        // The page may have been hidden while the picker was open; an alert over a page that is no
        // longer shown would have no context.
        if (isVisible())
            Dialogs::current().alert(this, QStringLiteral("folder"), QStringLiteral("폴더 선택 실패"),
                                     QStringLiteral("폴더를 선택하는 중 오류가 발생했습니다.\n") + *picked.failure);
        return;
    }
    if (!picked.paths.isEmpty() && !picked.paths.first().isEmpty())
        fireAndForget(m_settings.setDefaultOutputDirectory(picked.paths.first()), "SettingsPage");
}

void SettingsPage::chooseFFmpegFile()
{
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("FFmpeg 경로"), {}, false);
    if (picked.failure) {
        if (isVisible())
            Dialogs::current().alert(this, QStringLiteral("description"), QStringLiteral("파일 선택 실패"),
                                     QStringLiteral("파일을 선택하는 중 오류가 발생했습니다.\n") + *picked.failure);
        return;
    }
    // Takes the first path that is not empty and ignores the rest: {"", "/opt/ffmpeg"} selects
    // "/opt/ffmpeg". An empty list, as after a cancelled dialog, changes nothing.
    for (const QString &path : picked.paths) {
        if (!path.isEmpty()) {
            fireAndForget(useFFmpeg(path), "SettingsPage");
            return;
        }
    }
}

// Hands the path to the setup provider, or nullopt to return to automatic detection, and then
// emits the same signal the tool panel's installation leads to. The path is taken by value so that
// it lives in the coroutine's frame across the wait. If the provider throws, the signal is not
// emitted.
QCoro::Task<> SettingsPage::useFFmpeg(std::optional<QString> path)
{
    QPointer guard(this);
    co_await m_context.providers().get<FFmpegSetupProvider>().useFFmpeg(std::move(path));
    // The page can be destroyed during the wait, and emitting through a dangling this would be
    // undefined behaviour.
    if (guard)
        Q_EMIT toolsInstalled();
}

// Shows the licence text if the provider returns one, otherwise the problem it reports. The guard
// is tested before either dialog, since both take the page as their parent.
QCoro::Task<> SettingsPage::showLicence()
{
    QPointer guard(this);
    const FFmpegSetupProvider::Licence licence = co_await m_context.providers().get<FFmpegSetupProvider>().licence();
    if (!guard)
        co_return;
    if (licence.text)
        Dialogs::current().showText(this, QStringLiteral("FFmpeg 라이선스"), *licence.text);
    else
        Dialogs::current().alert(this, QStringLiteral("gavel"), QStringLiteral("FFmpeg 라이선스"), licence.problem);
}

// Copies the complete state of the store and the setup provider into the controls. It can run at
// any time after construction and as often as needed: every value is set anew, including the
// tooltips and visibility left over from an earlier run.
void SettingsPage::refresh()
{
    const SettingsProvider &s = m_settings;
    // Without the blockers the two sliders would answer setValue() by writing the value back to
    // the store, in the middle of its own notification. They last until the end of the function.
    // The switches need none, as they are connected to clicked.
    const QSignalBlocker blockTheme(m_theme), blockLocale(m_locale), blockConcurrency(m_concurrency), blockHw(m_hw),
        blockVideo(m_videoCodec), blockAudio(m_audioCodec), blockContainer(m_container), blockCrf(m_crf),
        blockPreset(m_preset);

    m_theme->setCurrentIndex(enumIndex(s.themeMode()));
    m_themeRow->setSubtitle(themeSubtitle(s.themeMode()));
    // A stored code outside the list gives -1: for "fr" the popup shows no selection and the
    // subtitle falls back to the bare code "fr". The index must therefore be tested before at() is
    // called.
    const qsizetype localeIndex = kLocaleCodes.indexOf(s.locale());
    m_locale->setCurrentIndex(static_cast<int>(localeIndex));
    m_localeRow->setSubtitle(localeIndex >= 0 ? kLocaleNames.at(localeIndex) : s.locale());
    // setValue() clamps to the slider's range while the label and subtitle take the stored number.
    // A stored 12 would put the handle at 8 and still read 12.
    m_concurrency->setValue(s.maxConcurrentTasks());
    m_concurrencyValue->setText(QString::number(s.maxConcurrentTasks()));
    m_concurrencyRow->setSubtitle(QStringLiteral("%1개").arg(s.maxConcurrentTasks()));

    m_gpu->setChecked(s.useGpuAccel());
    // The accelerator choice means nothing while GPU use is off, so its row disappears; the stored
    // preference is kept and shows again when the switch is turned on.
    m_encodingCard->setRowVisible(m_hwRow, s.useGpuAccel());
    m_hw->setCurrentIndex(enumIndex(s.preferredHwAccel()));
    // Accelerators whose trial encode failed on this machine stay listed, greyed, with the
    // reason, so the user learns why the GPU is not used rather than finding it silently.
    const auto &setup = m_context.providers().get<FFmpegSetupProvider>();
    // Can be empty, in which case no accelerator is marked as failing. Otherwise an accelerator
    // without an entry yields an empty text, which likewise counts as usable.
    const auto problems = setup.acceleratorProblems();
    QString hwSubtitle = quorvel::displayName(s.preferredHwAccel());
    // The cast holds for QComboBox's default model. With another model the popup would still work,
    // only without the greying and the reasons.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_hw->model())) {
        const QList<HardwareAccel> offered = quorvel::platformAccelerators();
        auto *list = qobject_cast<QListView *>(m_hw->view());
        for (const HardwareAccel accel : enumValues<HardwareAccel>()) {
            QStandardItem *item = model->item(enumIndex(accel));
            const QString problem = problems ? problems->value(accel) : QString();
            if (!item)
                continue;
            // Another operating system's accelerator is not a choice here at all.
            const bool possible = accel == HardwareAccel::none || offered.contains(accel);
            // Hides the row in the open list only; the item stays in the model, so the indexes of
            // the others do not move.
            if (list)
                list->setRowHidden(enumIndex(accel), !possible);
            // Hidden items are disabled as well, because the arrow keys on a closed popup walk the
            // model, not the visible rows, and skip only disabled items.
            item->setEnabled(possible && problem.isEmpty());
            // An empty text clears the tooltip of an earlier refresh once the accelerator works
            // again.
            item->setToolTip(problem.isEmpty() ? QString()
                                               : QStringLiteral("이 컴퓨터에서 사용할 수 없습니다: ") + problem);
            // The stored preference is not changed when its accelerator fails here. Only the
            // subtitle tells the user that software encoding takes its place.
            if (accel == s.preferredHwAccel() && !problem.isEmpty())
                hwSubtitle += QStringLiteral(" — 이 컴퓨터에서 사용할 수 없어 소프트웨어 인코더를 사용합니다");
        }
    }
    m_hwRow->setSubtitle(hwSubtitle);
    m_videoCodec->setCurrentIndex(enumIndex(s.defaultVideoCodec()));
    m_videoCodecRow->setSubtitle(quorvel::displayName(s.defaultVideoCodec()));
    m_audioCodec->setCurrentIndex(enumIndex(s.defaultAudioCodec()));
    m_audioCodecRow->setSubtitle(quorvel::displayName(s.defaultAudioCodec()));
    m_container->setCurrentIndex(enumIndex(s.defaultContainerFormat()));
    m_containerRow->setSubtitle(quorvel::displayName(s.defaultContainerFormat()));
    m_crf->setValue(s.defaultCrf());
    m_crfValue->setText(QString::number(s.defaultCrf()));
    m_crfRow->setSubtitle(QString::number(s.defaultCrf()) + QStringLiteral(" (낮을수록 고품질)"));
    m_preset->setCurrentIndex(enumIndex(s.defaultEncodingPreset()));
    m_presetRow->setSubtitle(quorvel::label(s.defaultEncodingPreset()));
    m_twoPass->setChecked(s.defaultTwoPass());

    m_outputRow->setSubtitle(s.defaultOutputDirectory().value_or(QStringLiteral("원본 파일과 같은 위치")));
    // The clear button appears only while there is a folder to clear.
    m_clearOutput->setVisible(s.defaultOutputDirectory().has_value());
    const std::optional<QString> problem = setup.customFFmpegProblem();
    // Three cases: no custom path gives the automatic text, a working path stands alone, and a
    // failing one is followed by its problem, as in "/opt/ffmpeg — reason". A problem without a
    // custom path is not shown.
    m_ffmpegPathRow->setSubtitle(s.customFFmpegPath()
                                     ? *s.customFFmpegPath() + (problem ? QStringLiteral(" — ") + *problem : QString())
                                     : QStringLiteral("자동 감지"));
    m_clearFFmpegPath->setVisible(s.customFFmpegPath().has_value());

    m_notify->setChecked(s.notifyOnComplete());
    m_sound->setChecked(s.soundOnComplete());
    m_openFolder->setChecked(s.openFolderOnComplete());
}
