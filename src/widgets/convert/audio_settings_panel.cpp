/*
 * Edits one AudioSettings record through chips, segments and two buttons. A user's choice does not
 * touch m_settings: a handler builds a complete new record and passes it to hand(), which emits
 * settingsChanged and then redraws from m_settings. Only setSettings stores a record, so the owner
 * has to give the accepted one back before the panel shows it. refresh() is the one place where
 * the held record is turned into visible boxes, chosen chips and descriptions.
 */
#include "widgets/convert/audio_settings_panel.h"

#include "widgets/common/chip_row.h"
#include "widgets/common/icons.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/theme.h"
#include "widgets/convert/panel_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The position in this list is the chip index, both when a chip is chosen and when refresh() looks
// the codec up. The chip names in the constructor must therefore keep the same order and number.
const QList<AudioCodec> kAudioCodecs{AudioCodec::aac, AudioCodec::mp3, AudioCodec::opus, AudioCodec::flac,
                                     AudioCodec::wav};
// In kbps, while the record holds bits per second; the chips are built from this list, so an entry
// added here gets its chip without further changes.
const QList<int> kRatesKbps{96, 128, 192, 256, 320};

// The two records the copy buttons hand on, whatever was set before: the stream copy, and the
// plain AAC recipe to go back to.
AudioSettings plainRecord(bool copy)
{
    // Starts from a default record, not from m_settings, so an earlier codec, bitrate or channel
    // choice is not carried over. 128000 matches the 128 kbps chip.
    AudioSettings record;
    record.codec = AudioCodec::aac;
    record.bitrate = 128000;
    record.copyStream = copy;
    return record;
}

// An empty iconName gives a button with text only. The icon is rendered once, in the fixed accent
// blue, and does not follow later palette changes.
QPushButton *textButton(const QString &iconName, const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    if (!iconName.isEmpty())
        button->setIcon(icons::icon(iconName, QColor(theme::kAccentBlue), 16));
    return button;
}

} // namespace

// m_encodeBox and m_bitrateBox serve as parents for members further down. C++ initializes members
// in the order the class declares them, not in the order written here, so both boxes must stay
// declared before the widgets they hold.
AudioSettingsPanel::AudioSettingsPanel(QWidget *parent)
    : QWidget(parent)
    , m_title(panelparts::title(QStringLiteral("오디오 설정"), this))
    , m_copyButton(textButton(QStringLiteral("content_copy"), QStringLiteral("원본 복사"),
                              QStringLiteral("audioCopyButton"), this))
    , m_copyBox(new QFrame(this))
    , m_encodeBox(new QWidget(this))
    , m_codec(new ChipRow(m_encodeBox))
    , m_codecDescription(panelparts::muted(m_encodeBox, QStringLiteral("audioCodecDescription")))
    , m_bitrateBox(new QWidget(m_encodeBox))
    , m_bitrate(new ChipRow(m_bitrateBox))
    , m_bitrateDescription(panelparts::muted(m_bitrateBox, QStringLiteral("audioBitrateDescription")))
    , m_channels(new SegmentedControl(m_encodeBox))
{
    setObjectName(QStringLiteral("audioSettingsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_copyButton);
    column->addLayout(header);
    connect(m_copyButton, &QPushButton::clicked, this, [this] { hand(plainRecord(true)); });

    m_copyBox->setObjectName(QStringLiteral("audioCopyBox"));
    // A plain child widget does not paint its Window colour by itself; without this the tint set
    // below would not show.
    m_copyBox->setAutoFillBackground(true);
    QPalette tint = m_copyBox->palette();
    tint.setColor(QPalette::Window, theme::Colors::tint(QColor(theme::kAccentBlue), 0.08));
    m_copyBox->setPalette(tint);
    auto *copyRow = new QHBoxLayout(m_copyBox);
    copyRow->setContentsMargins(12, 10, 12, 10);
    auto *copyIcon = new IconLabel(QStringLiteral("content_copy"), 22, m_copyBox);
    copyIcon->setColor(QColor(theme::kAccentBlue));
    copyRow->addWidget(copyIcon);
    auto *copyText = new QVBoxLayout;
    copyText->setSpacing(2);
    auto *copyTitle = panelparts::caption(QStringLiteral("원본 오디오 복사"), m_copyBox);
    copyText->addWidget(copyTitle);
    auto *copyNote = panelparts::muted(m_copyBox);
    copyNote->setText(QStringLiteral("재인코딩 없이 원본 오디오 스트림을 복사합니다"));
    copyText->addWidget(copyNote);
    copyRow->addLayout(copyText, 1);
    auto *change = textButton({}, QStringLiteral("변경"), QStringLiteral("audioChangeButton"), m_copyBox);
    copyRow->addWidget(change);
    // Leaves copy mode with the plain AAC record, not with the settings used before copying was
    // switched on.
    connect(change, &QPushButton::clicked, this, [this] { hand(plainRecord(false)); });
    column->addWidget(m_copyBox);

    auto *encode = new QVBoxLayout(m_encodeBox);
    encode->setContentsMargins(0, 0, 0, 0);
    encode->setSpacing(8);
    encode->addWidget(panelparts::caption(QStringLiteral("코덱"), m_encodeBox));
    m_codec->setObjectName(QStringLiteral("audioCodecChips"));
    for (const QString &name : {QStringLiteral("AAC"), QStringLiteral("MP3"), QStringLiteral("Opus"),
                                QStringLiteral("FLAC"), QStringLiteral("WAV")})
        m_codec->addChip(name, QStringLiteral("audioCodec") + name);
    encode->addWidget(m_codec);
    encode->addWidget(m_codecDescription);
    // The new record is based on m_settings, the last one the owner set, and not on what the
    // controls show at the moment.
    connect(m_codec, &ChipRow::chosen, this,
            [this](int index) { hand(m_settings.copyWith({.codec = kAudioCodecs.at(index)})); });

    auto *bitrate = new QVBoxLayout(m_bitrateBox);
    bitrate->setContentsMargins(0, 0, 0, 0);
    bitrate->setSpacing(8);
    bitrate->addWidget(panelparts::caption(QStringLiteral("비트레이트"), m_bitrateBox));
    m_bitrate->setObjectName(QStringLiteral("audioBitrateChips"));
    for (const int kbps : kRatesKbps)
        m_bitrate->addChip(QStringLiteral("%1 kbps").arg(kbps), QStringLiteral("audioBitrate%1").arg(kbps));
    bitrate->addWidget(m_bitrate);
    bitrate->addWidget(m_bitrateDescription);
    encode->addWidget(m_bitrateBox);
    // Converts the chip's kbps to bits per second: index 3 is 256, handed on as 256000.
    connect(m_bitrate, &ChipRow::chosen, this,
            [this](int index) { hand(m_settings.copyWith({.bitrate = qint64(kRatesKbps.at(index)) * 1000})); });

    encode->addWidget(panelparts::caption(QStringLiteral("채널"), m_encodeBox));
    m_channels->setObjectName(QStringLiteral("audioChannels"));
    m_channels->setAccessibleName(QStringLiteral("채널"));
    m_channels->addSegment(QStringLiteral("원본"));
    m_channels->addSegment(QStringLiteral("모노"));
    m_channels->addSegment(QStringLiteral("스테레오"));
    encode->addWidget(m_channels, 0, Qt::AlignLeft);
    connect(m_channels, &SegmentedControl::currentIndexChanged, this, [this](int index) {
        // Keeping the source's channels is expressed by having no channel count at all, so the
        // optional is cleared on a copy instead of being given a number.
        if (index == 0) {
            AudioSettings next = m_settings;
            next.channels.reset();
            hand(next);
            return;
        }
        // The segment index doubles as the channel count, 1 for mono and 2 for stereo, so the
        // order in which the segments are added matters.
        hand(m_settings.copyWith({.channels = index}));
    });
    column->addWidget(m_encodeBox);

    // Brings the boxes and chips in line with the initial record, so the panel is consistent
    // before the first setSettings.
    refresh();
}

// A codec without a chip gets an empty description.
QString AudioSettingsPanel::codecDescription(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::aac:
        return QStringLiteral("가장 호환성 높음, MP4/MKV에 적합");
    case AudioCodec::mp3:
        return QStringLiteral("널리 지원됨, 음악 파일에 적합");
    case AudioCodec::opus:
        return QStringLiteral("효율적 압축, WebM에 적합");
    case AudioCodec::flac:
        return QStringLiteral("무손실 압축, 음질 보존");
    case AudioCodec::wav:
        return QStringLiteral("무압축, 최고 품질");
    default:
        return {};
    }
}

// Takes bits per second. Each limit is inclusive and the division drops the remainder: 128999
// becomes 128 and still reads as standard quality, while 160000 falls into the 192 step.
QString AudioSettingsPanel::bitrateDescription(qint64 bitrate)
{
    const qint64 kbps = bitrate / 1000;
    if (kbps <= 96)
        return QStringLiteral("작은 파일, 일반적인 품질");
    if (kbps <= 128)
        return QStringLiteral("표준 품질, 대부분의 용도에 적합");
    if (kbps <= 192)
        return QStringLiteral("좋은 품질, 음악 감상용");
    if (kbps <= 256)
        return QStringLiteral("높은 품질, 오디오파일용");
    return QStringLiteral("최고 품질, 전문 용도");
}

// Emits nothing itself, so an owner can call it from its settingsChanged handler without starting
// another round.
void AudioSettingsPanel::setSettings(const AudioSettings &settings)
{
    m_settings = settings;
    refresh();
}

void AudioSettingsPanel::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

void AudioSettingsPanel::hand(const AudioSettings &settings)
{
    // The signal goes first: an owner connected directly has already called setSettings when
    // refresh() runs. If it kept the old record, refresh() puts the clicked control back to what
    // is really set.
    Q_EMIT settingsChanged(settings);
    refresh();
}

void AudioSettingsPanel::refresh()
{
    const AudioSettings &s = m_settings;
    // Exactly one of the two boxes is meant to show, decided by copyStream alone.
    m_copyBox->setVisible(s.copyStream);
    m_encodeBox->setVisible(!s.copyStream);
    m_codec->setCurrentIndex(static_cast<int>(kAudioCodecs.indexOf(s.codec)));
    m_codecDescription->setText(codecDescription(s.codec));
    // FLAC is lossless and WAV uncompressed here, so a target bitrate has no meaning for them and
    // its whole box is hidden.
    m_bitrateBox->setVisible(s.codec != AudioCodec::flac && s.codec != AudioCodec::wav);
    // A rate outside the list gives -1: 160000 becomes 160, which has no chip, though the
    // description below still names its quality step.
    m_bitrate->setCurrentIndex(static_cast<int>(kRatesKbps.indexOf(static_cast<int>(s.bitrate / 1000))));
    m_bitrateDescription->setText(bitrateDescription(s.bitrate));
    // No count selects segment 0, one channel 1 and two channels 2. Any other count, such as 6,
    // selects no segment instead of showing a wrong one.
    m_channels->setCurrentIndex(!s.channels ? 0 : *s.channels == 1 ? 1 : *s.channels == 2 ? 2 : -1);
}
