/*
 * Lays out the video controls and keeps them in step with one record, m_settings. User input goes
 * one way: a control's handler copies the record with one field changed and passes it to hand,
 * which emits settingsChanged without storing anything. The new values come back through
 * setSettings, and refresh then redraws the controls from m_settings. The constant lists tie
 * positions in the controls to enum values in both directions, so their order has to match the
 * order in which segments, chips and pages are added.
 */
#include "widgets/convert/video_settings_panel.h"

#include "models/enum_attributes.h"
#include "widgets/common/chip_row.h"
#include "widgets/common/combo_accessibility.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/theme.h"
#include "widgets/convert/panel_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Position is the link between a segment and its codec: the constructor adds the segments in this
// order, the click handler reads the list by index, and refresh looks the index up again.
// Reordering only one side would make a click on one codec choose another.
const QList<VideoCodec> kVideoCodecs{VideoCodec::h264, VideoCodec::h265, VideoCodec::av1, VideoCodec::vp9};
// Orders both the quality segments and the pages of m_qualityStack, so index 1 is the bitrate
// segment and also the page from buildBitrate.
const QList<QualityMode> kModes{QualityMode::crf, QualityMode::bitrate, QualityMode::targetSize};
const QList<EncodingPreset> kSpeeds{EncodingPreset::veryfast, EncodingPreset::fast, EncodingPreset::medium,
                                    EncodingPreset::slow};
// Chip 0 stands for the original size and has no entry here, so list index i belongs to chip i +
// 1.
const QList<ResolutionPreset> kResolutions{ResolutionPreset::uhd4k, ResolutionPreset::fhd, ResolutionPreset::hd,
                                           ResolutionPreset::sd};
const QList<int> kSizesMb{10, 25, 50, 100};
// Shown while the record has no bitrate of its own; showing it doesn't write it into the record.
// kDefaultSizeMb works the same way for the target size.
constexpr int kDefaultKbps = 5000;
constexpr int kDefaultSizeMb = 50;
// Also the lowest position of the bitrate slider, so rounding to a step can't reach 0.
constexpr int kBitrateStep = 500;
// What a typed number may be: below these a video is not worth making, above them no player
// or disk wants it.
constexpr int kMinBitrateKbps = 10;
constexpr int kMaxBitrateKbps = 500000;
constexpr double kMinSizeMb = 0.1;
constexpr double kMaxSizeMb = 100000;

QLineEdit *numberField(QWidget *parent, const QString &objectName, const QString &accessibleName)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setFixedWidth(100);
    return field;
}

// A field with its unit after it, as one unit.
QWidget *withUnit(QLineEdit *field, const QString &unit, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(field);
    auto *suffix = panelparts::muted(box);
    suffix->setText(unit);
    suffix->setWordWrap(false);
    row->addWidget(suffix);
    return box;
}

template<class T>
int indexIn(const QList<T> &list, T value)
{
    return static_cast<int>(list.indexOf(value));
}

} // namespace

// The order of the addWidget calls is the order on screen. The quality pages create the sliders
// and fields that refresh uses without a null check, so they have to be built before anything
// calls refresh.
VideoSettingsPanel::VideoSettingsPanel(QWidget *parent)
    : QWidget(parent)
    , m_settings(VideoSettings::standard())
    , m_title(panelparts::title(QStringLiteral("비디오 설정"), this))
    , m_codec(new SegmentedControl(this))
    , m_quality(new SegmentedControl(this))
    , m_qualityStack(new QStackedWidget(this))
    , m_resolution(new ChipRow(this))
    , m_speed(new SegmentedControl(this))
    , m_hwCaption(panelparts::caption(QStringLiteral("하드웨어 가속"), this))
    , m_hw(new QComboBox(this))
{
    comboaccessibility::install();
    setObjectName(QStringLiteral("videoSettingsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_title);

    column->addWidget(panelparts::caption(QStringLiteral("코덱"), this));
    m_codec->setObjectName(QStringLiteral("videoCodec"));
    m_codec->setAccessibleName(QStringLiteral("코덱"));
    m_codec->addSegment(QStringLiteral("H.264"), QStringLiteral("가장 호환성 높음"));
    m_codec->addSegment(QStringLiteral("H.265"), QStringLiteral("효율적 압축"));
    m_codec->addSegment(QStringLiteral("AV1"), QStringLiteral("최신 코덱"));
    m_codec->addSegment(QStringLiteral("VP9"), QStringLiteral("WebM용"));
    column->addWidget(m_codec);
    connect(m_codec, &SegmentedControl::currentIndexChanged, this,
            [this](int index) { hand(m_settings.copyWith({.codec = kVideoCodecs.at(index)})); });

    column->addWidget(panelparts::caption(QStringLiteral("품질 모드"), this));
    m_quality->setObjectName(QStringLiteral("qualityMode"));
    m_quality->setAccessibleName(QStringLiteral("품질 모드"));
    m_quality->addSegment(QStringLiteral("CRF"), QStringLiteral("일정한 품질"));
    m_quality->addSegment(QStringLiteral("비트레이트"), QStringLiteral("일정한 크기"));
    m_quality->addSegment(QStringLiteral("목표 크기"), QStringLiteral("파일 크기 지정"));
    column->addWidget(m_quality);
    connect(m_quality, &SegmentedControl::currentIndexChanged, this,
            [this](int index) { hand(m_settings.copyWith({.qualityMode = kModes.at(index)})); });

    // The pages go in by the order of kModes, because refresh selects the page by the mode's index
    // in that list.
    m_qualityStack->addWidget(buildCrf());
    m_qualityStack->addWidget(buildBitrate());
    m_qualityStack->addWidget(buildTargetSize());
    column->addWidget(m_qualityStack);

    column->addWidget(panelparts::caption(QStringLiteral("해상도"), this));
    m_resolution->setObjectName(QStringLiteral("resolutionChips"));
    m_resolution->addChip(QStringLiteral("원본"), QStringLiteral("resolutionOriginal"));
    // Shorter than the presets' own labels: a chip says only the size.
    const QStringList names{QStringLiteral("4K"), QStringLiteral("1080p"), QStringLiteral("720p"),
                            QStringLiteral("480p")};
    // Walks names and kResolutions together, so both need the same length and order.
    for (int i = 0; i < names.size(); ++i)
        m_resolution->addChip(names.at(i), QStringLiteral("resolution_") + enumName(kResolutions.at(i)));
    column->addWidget(m_resolution);
    connect(m_resolution, &ChipRow::chosen, this, [this](int index) {
        // "Original" means no resolution at all, so the field is cleared on a full copy. The
        // copyWith calls name just the field they change and leave the others as they are, which
        // gives them no way to say "remove this one".
        if (index == 0) {
            VideoSettings next = m_settings;
            next.resolution.reset();
            hand(next);
            return;
        }
        // Takes off the place of the "original" chip: chip 2, "1080p", reads kResolutions index 1,
        // fhd.
        hand(m_settings.copyWith({.resolution = Resolution::fromPreset(kResolutions.at(index - 1))}));
    });

    column->addWidget(panelparts::caption(QStringLiteral("인코딩 속도"), this));
    m_speed->setObjectName(QStringLiteral("encodingSpeed"));
    m_speed->setAccessibleName(QStringLiteral("인코딩 속도"));
    for (const QString &text :
         {QStringLiteral("빠름"), QStringLiteral("중간"), QStringLiteral("권장"), QStringLiteral("느림")})
        m_speed->addSegment(text);
    column->addWidget(m_speed);
    connect(m_speed, &SegmentedControl::currentIndexChanged, this,
            [this](int index) { hand(m_settings.copyWith({.preset = kSpeeds.at(index)})); });
    auto *speedNote = panelparts::muted(this);
    speedNote->setText(QStringLiteral("느릴수록 압축 효율이 높아집니다"));
    column->addWidget(speedNote);

    column->addWidget(m_hwCaption);
    m_hw->setObjectName(QStringLiteral("hardwareAccel"));
    m_hw->setAccessibleName(QStringLiteral("하드웨어 가속"));
    m_hw->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(m_hw, 0, Qt::AlignLeft);
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex or clear, so
    // refresh and setAccelerators can change the box without handing on a record. Entry 0 is the
    // CPU; entry 2 is m_accelerators index 1.
    connect(m_hw, &QComboBox::activated, this, [this](int index) {
        const HardwareAccel accel = index == 0 ? HardwareAccel::none : m_accelerators.value(index - 1);
        hand(m_settings.copyWith({.hwAccel = accel}));
    });

    // Comes last because it ends in refresh, which touches every control built above. It also puts
    // the CPU entry into the box.
    setAccelerators({});
}

// The first limit that fits wins, so the limits have to rise: 18 is still the best band, 19 falls
// to the next, and anything above 35 gets the last word.
QString VideoSettingsPanel::crfLabel(int crf)
{
    if (crf <= 18)
        return QStringLiteral("최고 품질");
    if (crf <= 23)
        return QStringLiteral("고품질");
    if (crf <= 28)
        return QStringLiteral("적당");
    if (crf <= 35)
        return QStringLiteral("저품질");
    return QStringLiteral("매우 저품질");
}

// Has one band fewer than crfLabel: 30 and 40 get different words there but share the last
// description here.
QString VideoSettingsPanel::crfDescription(int crf)
{
    if (crf <= 18)
        return QStringLiteral("시각적으로 무손실에 가까움, 파일 크기 큼");
    if (crf <= 23)
        return QStringLiteral("권장 설정, 품질과 크기의 균형");
    if (crf <= 28)
        return QStringLiteral("적당한 품질, 작은 파일 크기");
    return QStringLiteral("품질 손실 있음, 매우 작은 파일 크기");
}

QWidget *VideoSettingsPanel::buildCrf()
{
    auto *box = new QWidget(m_qualityStack);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->addWidget(panelparts::caption(QStringLiteral("CRF (품질)"), box));
    head->addStretch(1);
    m_crfValue = new QLabel(box);
    m_crfValue->setObjectName(QStringLiteral("crfValue"));
    QFont bold = m_crfValue->font();
    bold.setWeight(QFont::Bold);
    m_crfValue->setFont(bold);
    QPalette accent = m_crfValue->palette();
    accent.setColor(QPalette::WindowText, QColor(theme::kAccentBlue));
    m_crfValue->setPalette(accent);
    head->addWidget(m_crfValue);
    column->addLayout(head);

    auto *sliderRow = new QHBoxLayout;
    auto *high = panelparts::muted(box);
    high->setText(QStringLiteral("높음"));
    high->setWordWrap(false);
    sliderRow->addWidget(high);
    m_crfSlider = new QSlider(Qt::Horizontal, box);
    m_crfSlider->setObjectName(QStringLiteral("crfSlider"));
    m_crfSlider->setAccessibleName(QStringLiteral("CRF (품질)"));
    // A lower CRF means higher quality, which is why the left end is labelled "높음" and the right
    // end "낮음".
    m_crfSlider->setRange(0, 51);
    // The default page step of 10 would jump across whole quality bands on one click beside the
    // handle.
    m_crfSlider->setPageStep(1);
    sliderRow->addWidget(m_crfSlider, 1);
    auto *low = panelparts::muted(box);
    low->setText(QStringLiteral("낮음"));
    low->setWordWrap(false);
    sliderRow->addWidget(low);
    m_crfWord = new QLabel(box);
    m_crfWord->setObjectName(QStringLiteral("crfWord"));
    m_crfWord->setMinimumWidth(72);
    m_crfWord->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sliderRow->addWidget(m_crfWord);
    column->addLayout(sliderRow);
    m_crfDescription = panelparts::muted(box, QStringLiteral("crfDescription"));
    column->addWidget(m_crfDescription);
    connect(m_crfSlider, &QSlider::valueChanged, this,
            [this](int value) { hand(m_settings.copyWith({.crf = value})); });
    return box;
}

QWidget *VideoSettingsPanel::buildBitrate()
{
    auto *box = new QWidget(m_qualityStack);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    column->addWidget(panelparts::caption(QStringLiteral("비트레이트 (kbps)"), box));
    auto *row = new QHBoxLayout;
    m_bitrateSlider = new QSlider(Qt::Horizontal, box);
    m_bitrateSlider->setObjectName(QStringLiteral("bitrateSlider"));
    m_bitrateSlider->setAccessibleName(QStringLiteral("비트레이트 (kbps)"));
    m_bitrateSlider->setRange(kBitrateStep, 50000);
    m_bitrateSlider->setSingleStep(kBitrateStep);
    m_bitrateSlider->setPageStep(kBitrateStep);
    row->addWidget(m_bitrateSlider, 1);
    m_bitrateValue = new QLabel(box);
    m_bitrateValue->setObjectName(QStringLiteral("bitrateValue"));
    m_bitrateValue->setMinimumWidth(80);
    m_bitrateValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_bitrateValue);
    m_bitrateField = numberField(box, QStringLiteral("bitrateField"), QStringLiteral("비트레이트 (kbps)"));
    row->addWidget(withUnit(m_bitrateField, QStringLiteral("kbps"), box));
    column->addLayout(row);
    connect(m_bitrateSlider, &QSlider::valueChanged, this, [this](int value) {
        // The slider moves in steps of 500 kbps, also when dragged between them.
        const int kbps = qRound(value / double(kBitrateStep)) * kBitrateStep;
        hand(m_settings.copyWith({.bitrate = qint64(kbps) * 1000}));
    });
    // A typed number counts once typing ends (Enter, or leaving the field): "2.5" is not 2 kbps
    // on its way to somewhere else. What cannot be a bitrate gives the field back its value.
    m_bitrateField->setToolTip(QStringLiteral("%1–%2 kbps").arg(kMinBitrateKbps).arg(kMaxBitrateKbps));
    connect(m_bitrateField, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int kbps = m_bitrateField->text().trimmed().toInt(&ok);
        // A number equal to the one shown is handed on only if the record has no bitrate yet:
        // typing 5000 over the displayed default turns it into a real setting. With a bitrate
        // already set, leaving the field unchanged sends nothing.
        if (ok && kbps >= kMinBitrateKbps && kbps <= kMaxBitrateKbps && (kbps != bitrateKbps() || !m_settings.bitrate))
            hand(m_settings.copyWith({.bitrate = qint64(kbps) * 1000}));
        else if (!ok || kbps != bitrateKbps())
            m_bitrateField->setText(QString::number(bitrateKbps()));
    });
    return box;
}

QWidget *VideoSettingsPanel::buildTargetSize()
{
    auto *box = new QWidget(m_qualityStack);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    column->addWidget(panelparts::caption(QStringLiteral("목표 파일 크기 (MB)"), box));
    auto *row = new QHBoxLayout;
    m_sizeChips = new ChipRow(box);
    m_sizeChips->setObjectName(QStringLiteral("targetSizeChips"));
    for (const int mb : kSizesMb)
        m_sizeChips->addChip(QStringLiteral("%1MB").arg(mb), QStringLiteral("targetSize%1").arg(mb));
    row->addWidget(m_sizeChips, 1);
    m_sizeField = numberField(box, QStringLiteral("targetSizeField"), QStringLiteral("목표 파일 크기 (MB)"));
    row->addWidget(withUnit(m_sizeField, QStringLiteral("MB"), box), 0, Qt::AlignTop);
    column->addLayout(row);
    connect(m_sizeChips, &ChipRow::chosen, this,
            [this](int index) { hand(m_settings.copyWith({.targetSizeMb = double(kSizesMb.at(index))})); });
    m_sizeField->setToolTip(QStringLiteral("%1–%2 MB").arg(kMinSizeMb).arg(kMaxSizeMb));
    connect(m_sizeField, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double mb = m_sizeField->text().trimmed().toDouble(&ok);
        // The value the field stands for, the default of 50 included, so that the tests below can
        // tell a real change from merely leaving the field.
        const double shown = m_settings.targetSizeMb.value_or(kDefaultSizeMb);
        // Same rule as for the bitrate, but fractions count: 12.5 is accepted and 0.05 is not. A
        // value that isn't finite goes on to the branch below, which puts the shown size back.
        if (ok && std::isfinite(mb) && mb >= kMinSizeMb && mb <= kMaxSizeMb
            && (mb != shown || !m_settings.targetSizeMb))
            hand(m_settings.copyWith({.targetSizeMb = mb}));
        else if (!ok || mb != shown)
            m_sizeField->setText(QString::number(shown));
    });
    return box;
}

// If the owner calls this while handling settingsChanged, refresh runs here and once more when the
// emit in hand returns. The second run finds the same values.
void VideoSettingsPanel::setSettings(const VideoSettings &settings)
{
    m_settings = settings;
    refresh();
}

void VideoSettingsPanel::setAccelerators(const QList<HardwareAccel> &accelerators)
{
    // The count test lets the constructor's call through: both lists are empty then, but so is the
    // box, which still needs its CPU entry. Later calls with an equal list change nothing.
    if (accelerators == m_accelerators && m_hw->count() > 0)
        return;
    m_accelerators = accelerators;
    // Emptying the box loses its current entry; the refresh at the end selects it again from the
    // record. The record itself isn't touched, even if its accelerator is no longer offered.
    m_hw->clear();
    m_hw->addItem(QStringLiteral("소프트웨어 (CPU)"));
    for (const HardwareAccel accel : accelerators)
        m_hw->addItem(quorvel::displayName(accel));
    refresh();
}

void VideoSettingsPanel::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

// Leaves m_settings alone; it changes only through setSettings. With a direct connection the
// owner's slot runs inside the emit, so the refresh after it already sees the accepted record. If
// the owner ignores a click on H.265, that refresh puts the codec segment back to the old one.
void VideoSettingsPanel::hand(const VideoSettings &settings)
{
    Q_EMIT settingsChanged(settings);
    // The owner has given the record back by now, or kept the old one; either way the
    // controls show what is in force, not what was clicked.
    refresh();
}

int VideoSettingsPanel::bitrateKbps() const
{
    // The record counts bits per second, and the division drops what is below a full kbps:
    // 1,234,567 shows as 1234.
    return m_settings.bitrate ? static_cast<int>(*m_settings.bitrate / 1000) : kDefaultKbps;
}

// Redraws everything from m_settings, whichever field changed, so it can be repeated at will. It
// must not lead back into hand, which is why both sliders are set with their signals blocked.
void VideoSettingsPanel::refresh()
{
    const VideoSettings &s = m_settings;
    m_codec->setCurrentIndex(indexIn(kVideoCodecs, s.codec));
    m_quality->setCurrentIndex(indexIn(kModes, s.qualityMode));
    // A mode missing from kModes gives -1, which is no page; the CRF page is shown then.
    m_qualityStack->setCurrentIndex(std::max(0, indexIn(kModes, s.qualityMode)));

    {
        // The slider pulls a CRF outside 0–51 to its nearer end. With signals blocked that stays a
        // matter of display: the record keeps its number, and the label below shows it.
        const QSignalBlocker block(m_crfSlider);
        m_crfSlider->setValue(s.crf);
    }
    m_crfValue->setText(QString::number(s.crf));
    m_crfWord->setText(crfLabel(s.crf));
    m_crfSlider->setAccessibleDescription(crfLabel(s.crf));
    m_crfDescription->setText(crfDescription(s.crf));

    const int kbps = bitrateKbps();
    {
        // The field takes a wider range than the slider: a typed 80000 puts the handle at 50000
        // while the label still says 80000. Without the blocker the slider would hand 50000 back
        // and overwrite what was typed.
        const QSignalBlocker block(m_bitrateSlider);
        m_bitrateSlider->setValue(std::clamp(kbps, kBitrateStep, 50000));
    }
    m_bitrateValue->setText(QStringLiteral("%1 kbps").arg(kbps));
    // Rewrites the field only when the record's bitrate differs from the last one shown. A
    // half-typed number therefore survives a redraw caused by, say, another codec.
    if (!m_shownOnce || m_shownBitrate != kbps) {
        bool ok = false;
        // Text that already reads as this number stays, so "05000" isn't replaced by "5000" under
        // the cursor. toInt has to run first, because it sets the ok that the right side tests.
        if (m_bitrateField->text().trimmed().toInt(&ok) != kbps || !ok)
            m_bitrateField->setText(QString::number(kbps));
        m_shownBitrate = kbps;
    }

    // Stays -1, no chip lit, for a size such as 12.5 and for a record without a size, even though
    // the field then shows the default 50.
    int chip = -1;
    for (int i = 0; i < kSizesMb.size(); ++i)
        if (s.targetSizeMb && *s.targetSizeMb == kSizesMb.at(i))
            chip = i;
    m_sizeChips->setCurrentIndex(chip);
    const double size = s.targetSizeMb.value_or(kDefaultSizeMb);
    if (!m_shownOnce || m_shownSize != size) {
        bool ok = false;
        if (m_sizeField->text().trimmed().toDouble(&ok) != size || !ok)
            m_sizeField->setText(QString::number(size));
        m_shownSize = size;
    }
    // Set after both fields, since both tests above read it.
    m_shownOnce = true;

    // 0 lights "original" when no resolution is set; -1 lights nothing for a size that matches no
    // preset. A match at list index i lights chip i + 1. The loop condition tests s.resolution
    // before the body dereferences it.
    int resolution = s.resolution ? -1 : 0;
    for (int i = 0; s.resolution && i < kResolutions.size(); ++i) {
        const Resolution preset = Resolution::fromPreset(kResolutions.at(i));
        if (preset.width == s.resolution->width && preset.height == s.resolution->height)
            resolution = i + 1;
    }
    m_resolution->setCurrentIndex(resolution);
    m_speed->setCurrentIndex(indexIn(kSpeeds, s.preset));

    const bool offersHw = !m_accelerators.isEmpty();
    m_hwCaption->setVisible(offersHw);
    m_hw->setVisible(offersHw);
    // An accelerator that isn't on offer gives -1 + 1 = 0, so the box shows the CPU entry while
    // the record keeps its value.
    m_hw->setCurrentIndex(s.hwAccel == HardwareAccel::none ? 0 : indexIn(m_accelerators, s.hwAccel) + 1);
}
