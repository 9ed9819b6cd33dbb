/*
 * Maps enum values to their labels, FFmpeg names and other fixed attributes. Each table is indexed
 * by the numeric value of its enum, so rows and enumerators must keep the same order and count.
 * The accessors look up a row and convert its text to a QString. A few answers are computed
 * instead: hardware encoder names are composed from codec and accelerator, and speed level and
 * sort direction follow from the enumerator's position.
 */
#include "models/enum_attributes.h"

namespace {

// at() checks the bound: a value past the table throws std::out_of_range instead of reading
// foreign memory, and a negative one becomes a huge index and throws as well. A wrong order is not
// detected; it silently yields another value's text.
template<class E, std::size_t N>
const auto &row(const std::array<E, N> &table, auto value)
{
    return table.at(static_cast<std::size_t>(value));
}

// The tables hold Korean text and emoji, so the bytes must be decoded as UTF-8, not Latin-1.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct CodecRow
{
    // Shown to the user, unlike the encoder below, which is the name FFmpeg knows.
    const char *displayName;
    const char *encoder;
    const char *description;
};

// The size is fixed by hand. Too many rows fail to compile, but missing ones are filled with null
// pointers, which text() turns into null strings.
constexpr std::array<CodecRow, 7> kVideoCodecs{{
    {"H.264", "libx264", "AVC"},
    {"H.265", "libx265", "HEVC"},
    {"H.266", "libvvc", "VVC"},
    {"AV1", "libsvtav1", "AV1"},
    {"VP9", "libvpx-vp9", "VP9"},
    {"ProRes", "prores_ks", "ProRes"},
    {"Copy", "copy", "스트림 복사"},
}};

constexpr std::array<CodecRow, 9> kAudioCodecs{{
    {"AAC", "aac", "AAC"},
    {"MP3", "libmp3lame", "MP3"},
    {"Opus", "libopus", "Opus"},
    {"FLAC", "flac", "FLAC"},
    {"WAV", "pcm_s16le", "WAV"},
    {"AC3", "ac3", "AC3"},
    {"E-AC3", "eac3", "E-AC3"},
    {"Vorbis", "libvorbis", "Vorbis"},
    {"Copy", "copy", "스트림 복사"},
}};

struct ContainerRow
{
    const char *displayName;
    const char *ffmpegFormat;
    // The primary extension comes first, with its dot; the second is null when there is just one.
    const char *extensions[2];
    bool isVideo;
};

constexpr std::array<ContainerRow, 13> kContainers{{
    {"MP4", "mp4", {".mp4", ".m4v"}, true},
    {"MKV", "matroska", {".mkv", nullptr}, true},
    {"WebM", "webm", {".webm", nullptr}, true},
    {"AVI", "avi", {".avi", nullptr}, true},
    {"MOV", "mov", {".mov", nullptr}, true},
    {"MPEG-TS", "mpegts", {".ts", ".mts"}, true},
    {"FLV", "flv", {".flv", nullptr}, true},
    {"MP3", "mp3", {".mp3", nullptr}, false},
    {"M4A", "ipod", {".m4a", nullptr}, false},
    {"FLAC", "flac", {".flac", nullptr}, false},
    {"WAV", "wav", {".wav", nullptr}, false},
    {"OGG", "ogg", {".ogg", nullptr}, false},
    {"GIF", "gif", {".gif", nullptr}, true},
}};

// The meaning of the pair depends on the table: label and icon for task statuses, FFmpeg name and
// label for presets, name and description for accelerators, and label and English label for plugin
// categories.
struct LabelRow
{
    const char *first;
    const char *second;
};

constexpr std::array<LabelRow, 7> kTaskStatuses{{
    {"대기 중", "⏳"},
    {"큐에 추가됨", "📋"},
    {"진행 중", "▶️"},
    {"일시정지", "⏸️"},
    {"완료", "✅"},
    {"실패", "❌"},
    {"취소됨", "🚫"},
}};

// Ordered from fastest to slowest; speedLevel() derives its number from this order.
constexpr std::array<LabelRow, 9> kEncodingPresets{{
    {"ultrafast", "초고속"},
    {"superfast", "매우 빠름"},
    {"veryfast", "아주 빠름"},
    {"faster", "더 빠름"},
    {"fast", "빠름"},
    {"medium", "보통"},
    {"slow", "느림"},
    {"slower", "더 느림"},
    {"veryslow", "아주 느림"},
}};

constexpr std::array<LabelRow, 6> kHardwareAccels{{
    {"없음", "CPU 인코딩"},
    {"NVIDIA NVENC", "NVIDIA GPU"},
    {"Intel Quick Sync", "Intel GPU"},
    {"AMD AMF", "AMD GPU"},
    {"VideoToolbox", "Apple Silicon / Intel Mac"},
    {"VA-API", "Intel / AMD GPU (Linux)"},
}};

constexpr std::array<LabelRow, 3> kQualityModes{{
    {"CRF", "품질 기반 (권장)"},
    {"비트레이트", "용량 기반"},
    {"목표 크기", "파일 크기 지정"},
}};

struct ResolutionRow
{
    const char *label;
    int width;
    int height;
};

// 854 is the even width just above 480 × 16 / 9 = 853.3.
constexpr std::array<ResolutionRow, 4> kResolutions{{
    {"4K UHD", 3840, 2160},
    {"1080p FHD", 1920, 1080},
    {"720p HD", 1280, 720},
    {"480p SD", 854, 480},
}};

struct RotationRow
{
    const char *label;
    int degrees;
};

// Degrees count clockwise, so a counterclockwise quarter turn is 270.
constexpr std::array<RotationRow, 4> kRotations{{
    {"없음", 0},
    {"시계방향 90°", 90},
    {"180°", 180},
    {"반시계방향 90°", 270},
}};

constexpr std::array<const char *, 4> kFlips{"없음", "좌우 뒤집기", "상하 뒤집기", "양방향 뒤집기"};

constexpr std::array<LabelRow, 2> kTrimModes{{
    {"무손실", "키프레임 기준 자르기 (빠름)"},
    {"정밀", "정확한 프레임 자르기 (재인코딩 필요)"},
}};

// Ascending and descending alternate for each key, and isAscending() relies on that. New options
// must be added in such pairs.
constexpr std::array<const char *, 8> kSortOptions{"이름", "이름 (내림차순)", "날짜", "날짜 (내림차순)",
                                                   "크기", "크기 (내림차순)", "길이", "길이 (내림차순)"};

constexpr std::array<LabelRow, 5> kPluginCategories{{
    {"음성 인식", "Speech to Text"},
    {"음원 분리", "Audio Separation"},
    {"영상 처리", "Video Processing"},
    {"이미지 처리", "Image Processing"},
    {"기타", "Other"},
}};

} // namespace

namespace quorvel {

QString displayName(VideoCodec codec)
{
    return text(row(kVideoCodecs, codec).displayName);
}
QString encoder(VideoCodec codec)
{
    return text(row(kVideoCodecs, codec).encoder);
}
QString description(VideoCodec codec)
{
    return text(row(kVideoCodecs, codec).description);
}

// Joins a codec family and an accelerator suffix: h265 with nvenc gives "hevc_nvenc". Where no
// such pair exists the software encoder is returned, so vp9 with nvenc gives "libvpx-vp9" and the
// caller gets no sign of the fallback.
QString getHwEncoder(VideoCodec codec, HardwareAccel accel)
{
    // Only H.264, H.265 and AV1 have hardware encoders; AV1 has none on VideoToolbox.
    const char *family = nullptr;
    switch (codec) {
    case VideoCodec::h264:
        family = "h264";
        break;
    case VideoCodec::h265:
        // FFmpeg's hardware encoders use "hevc" in their names, not "h265".
        family = "hevc";
        break;
    case VideoCodec::av1:
        family = accel == HardwareAccel::videotoolbox ? nullptr : "av1";
        break;
    default:
        break;
    }
    // Also covers stream copy, which stays "copy" whatever the accelerator.
    if (!family)
        return encoder(codec);
    switch (accel) {
    case HardwareAccel::none:
        return encoder(codec);
    case HardwareAccel::nvenc:
        return text(family) + QStringLiteral("_nvenc");
    case HardwareAccel::qsv:
        return text(family) + QStringLiteral("_qsv");
    case HardwareAccel::amf:
        return text(family) + QStringLiteral("_amf");
    case HardwareAccel::videotoolbox:
        return text(family) + QStringLiteral("_videotoolbox");
    case HardwareAccel::vaapi:
        return text(family) + QStringLiteral("_vaapi");
    }
    // Reached only for a value outside the cases above. Without a default label, compilers can
    // warn when a new accelerator is not handled.
    return encoder(codec);
}

QString displayName(AudioCodec codec)
{
    return text(row(kAudioCodecs, codec).displayName);
}
QString encoder(AudioCodec codec)
{
    return text(row(kAudioCodecs, codec).encoder);
}
QString description(AudioCodec codec)
{
    return text(row(kAudioCodecs, codec).description);
}

QString displayName(ContainerFormat format)
{
    return text(row(kContainers, format).displayName);
}
QString ffmpegFormat(ContainerFormat format)
{
    return text(row(kContainers, format).ffmpegFormat);
}

QStringList extensions(ContainerFormat format)
{
    QStringList list;
    for (const char *extension : row(kContainers, format).extensions) {
        // Skips the empty second slot, which would otherwise add an empty string: MP4 gives two
        // entries, MKV one.
        if (extension)
            list << text(extension);
    }
    return list;
}

QString primaryExtension(ContainerFormat format)
{
    return text(row(kContainers, format).extensions[0]);
}
bool isVideoFormat(ContainerFormat format)
{
    return row(kContainers, format).isVideo;
}
bool isAudioOnly(ContainerFormat format)
{
    // GIF is marked as video in the table, so it is not audio-only.
    return !isVideoFormat(format);
}

QString label(TaskStatus status)
{
    return text(row(kTaskStatuses, status).first);
}
QString icon(TaskStatus status)
{
    return text(row(kTaskStatuses, status).second);
}

QString ffmpegName(EncodingPreset preset)
{
    return text(row(kEncodingPresets, preset).first);
}
QString label(EncodingPreset preset)
{
    return text(row(kEncodingPresets, preset).second);
}
int speedLevel(EncodingPreset preset)
{
    // Counts from 1, and a higher level means slower: ultrafast is 1, veryslow is 9.
    return enumIndex(preset) + 1;
}

QString displayName(HardwareAccel accel)
{
    return text(row(kHardwareAccels, accel).first);
}
// Chosen by the target platform at compile time, without probing the machine, so a listed
// accelerator may still be unusable. HardwareAccel::none is not in the list.
QList<HardwareAccel> platformAccelerators()
{
#if defined(Q_OS_MACOS)
    return {HardwareAccel::videotoolbox};
#elif defined(Q_OS_WIN)
    return {HardwareAccel::nvenc, HardwareAccel::qsv, HardwareAccel::amf};
#else
    return {HardwareAccel::vaapi, HardwareAccel::nvenc, HardwareAccel::qsv};
#endif
}

QString description(HardwareAccel accel)
{
    return text(row(kHardwareAccels, accel).second);
}

QString label(QualityMode mode)
{
    return text(row(kQualityModes, mode).first);
}
QString description(QualityMode mode)
{
    return text(row(kQualityModes, mode).second);
}

QString label(ResolutionPreset preset)
{
    return text(row(kResolutions, preset).label);
}
int width(ResolutionPreset preset)
{
    return row(kResolutions, preset).width;
}
int height(ResolutionPreset preset)
{
    return row(kResolutions, preset).height;
}

QString label(RotateAngle angle)
{
    return text(row(kRotations, angle).label);
}
int degrees(RotateAngle angle)
{
    return row(kRotations, angle).degrees;
}

QString label(FlipDirection direction)
{
    return text(row(kFlips, direction));
}

QString label(TrimMode mode)
{
    return text(row(kTrimModes, mode).first);
}
QString description(TrimMode mode)
{
    return text(row(kTrimModes, mode).second);
}

QString label(SortOption option)
{
    return text(row(kSortOptions, option));
}
bool isAscending(SortOption option)
{
    // Even positions are ascending: date is 2, its descending form 3.
    return enumIndex(option) % 2 == 0;
}

QString label(PluginCategory category)
{
    return text(row(kPluginCategories, category).first);
}
QString englishLabel(PluginCategory category)
{
    // The second text is a translation here, not a description.
    return text(row(kPluginCategories, category).second);
}

} // namespace quorvel
