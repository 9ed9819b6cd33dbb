/*
 * Loads, validates and saves the settings held in memory. The helpers in the unnamed namespace
 * turn a stored QVariant into a number, truth value, text or enum position, and give nothing for a
 * value that does not fit, so load() keeps the member's default. A setter assigns its member and
 * returns commit(), which emits changed() and then has save() write the set. The FFmpeg path is
 * also handed to PlatformPaths, on load and whenever it is set, so that tool searches follow it.
 */
#include "providers/settings_provider.h"

#include "engine/process/platform_paths.h"

#include <QPointer>
#include <QSettings>
#include <QVariant>

#include <algorithm>

namespace {

const QString kOrganization = QStringLiteral("QuorvelPro");
const QString kApplication = QStringLiteral("QuorvelPro");

// These names are the stored format: after a rename the value a user saved under the old key is no
// longer found, and the default applies.
const QString kThemeMode = QStringLiteral("themeMode");
const QString kLocale = QStringLiteral("locale");
const QString kUseGpuAccel = QStringLiteral("useGpuAccel");
const QString kPreferredHwAccel = QStringLiteral("preferredHwAccel");
const QString kMaxConcurrentTasks = QStringLiteral("maxConcurrentTasks");
const QString kDefaultOutputDirectory = QStringLiteral("defaultOutputDirectory");
const QString kCustomFFmpegPath = QStringLiteral("customFFmpegPath");
// A key this store owns but no longer uses: every save clears it and nothing reads it.
const QString kCustomYtDlpPath = QStringLiteral("customYtDlpPath");
const QString kNotifyOnComplete = QStringLiteral("notifyOnComplete");
const QString kSoundOnComplete = QStringLiteral("soundOnComplete");
const QString kOpenFolderOnComplete = QStringLiteral("openFolderOnComplete");
const QString kDefaultVideoCodec = QStringLiteral("defaultVideoCodec");
const QString kDefaultAudioCodec = QStringLiteral("defaultAudioCodec");
const QString kDefaultContainerFormat = QStringLiteral("defaultContainerFormat");
const QString kDefaultCrf = QStringLiteral("defaultCrf");
const QString kDefaultEncodingPreset = QStringLiteral("defaultEncodingPreset");
const QString kDefaultTwoPass = QStringLiteral("defaultTwoPass");

// Must match the number of ThemeMode enumerators: load() drops any stored position at or above it.
constexpr int kThemeModeCount = 3;

// Takes 64 bits so that the limit is applied before narrowing: a stored 4294967297 becomes 8,
// whereas narrowing first would turn it into 1.
int clampTasks(qint64 count)
{
    return static_cast<int>(std::clamp<qint64>(count, 1, 8));
}

// Both ends are allowed: 60 becomes 51 and -1 becomes 0.
int clampCrf(qint64 crf)
{
    return static_cast<int>(std::clamp<qint64>(crf, 0, 51));
}

// An INI file hands every value back as text, while values written earlier in this process
// may still come back typed from QSettings' cache, so both forms are accepted. Anything else
// (a list, a byte array, a fraction) is not a value of the key's type.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // A number above the signed 64-bit range can come out negative after the conversion, so a
        // negative result is rejected as well.
        return ok && number >= 0 ? std::optional<qint64>(number) : std::nullopt;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        // Skips one leading minus; if nothing follows it, or the text is empty, there is no
        // number.
        const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (text.size() == digitsFrom)
            return std::nullopt;
        // Plain ASCII digits are required, so "-5" passes while "+5", " 5" and "12.5" do not.
        for (qsizetype i = digitsFrom; i < text.size(); ++i) {
            if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        // The digits are checked by now, so the conversion can still fail through overflow alone.
        const qint64 number = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Accepts a real bool or the words true and false in any letter case. Text such as "1" or "yes"
// gives nothing, and the caller keeps its default.
std::optional<bool> truthValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// The type is checked first because QVariant would otherwise convert a number or a bool to text. A
// missing key yields an invalid variant and so gives nothing.
std::optional<QString> textValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The position of a value among count values, or nothing when the stored number names none.
std::optional<int> indexValue(const QVariant &value, int count)
{
    // The range is checked on the 64-bit number, before the cast to int. With a count of 3,
    // position 2 is accepted and 3 is not.
    const auto number = wholeNumber(value);
    if (!number || *number < 0 || *number >= count)
        return std::nullopt;
    return static_cast<int>(*number);
}

// The counterpart of enumIndex() in save(): the stored number is a position in the enum. Inserting
// or reordering enumerators therefore changes what saved settings mean, and the cast relies on the
// values running from 0 without gaps.
template<class E>
void readEnum(const QSettings &settings, const QString &key, E &target)
{
    if (const auto index = indexValue(settings.value(key), static_cast<int>(enumCount<E>())))
        target = static_cast<E>(*index);
}

// Leaves target untouched when the key is missing or unreadable, so the member initialisers in the
// header serve as the defaults.
void readBool(const QSettings &settings, const QString &key, bool &target)
{
    if (const auto value = truthValue(settings.value(key)))
        target = *value;
}

// An absent value removes the key rather than storing a placeholder, so the next load finds
// nothing and leaves the optional empty.
void writeOptional(QSettings &settings, const QString &key, const std::optional<QString> &value)
{
    if (value)
        settings.setValue(key, *value);
    else
        settings.remove(key);
}

} // namespace

SettingsProvider::SettingsProvider(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(kOrganization, kApplication))
{
    // Only the user's own file: system-wide files under /etc/xdg would otherwise fill in keys
    // that the user never set and that no save could remove.
    m_settings->setFallbacksEnabled(false);
    // Reading is quick and synchronous, so every value is in place before anyone can call a
    // setter: a value set right after creation can never be overwritten by a late load.
    load();
    // Queued with this object as context, so the call is dropped if the object is destroyed before
    // the event loop reaches it.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

// Defined here because the header merely forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
SettingsProvider::~SettingsProvider() = default;

// Opens the store with the same names and the same fallback rule as the constructor, so both read
// the same path. With no usable entry it passes an empty optional.
void SettingsProvider::applyStoredToolChoice()
{
    QSettings settings(kOrganization, kApplication);
    settings.setFallbacksEnabled(false);
    PlatformPaths::setCustomFFmpegPath(textValue(settings.value(kCustomFFmpegPath)));
}

QString SettingsProvider::settingsFilePath()
{
    return QSettings(kOrganization, kApplication).fileName();
}

// Each key is judged by itself: one bad entry leaves its own member at the default and does not
// stop the rest from loading. Numbers outside their range are clamped, while enum positions
// outside theirs are ignored.
void SettingsProvider::load()
{
    const QSettings &settings = *m_settings;
    if (const auto index = indexValue(settings.value(kThemeMode), kThemeModeCount))
        m_themeMode = static_cast<ThemeMode>(*index);
    if (const auto locale = textValue(settings.value(kLocale)))
        m_locale = *locale;
    readBool(settings, kUseGpuAccel, m_useGpuAccel);
    readEnum(settings, kPreferredHwAccel, m_preferredHwAccel);
    if (const auto count = wholeNumber(settings.value(kMaxConcurrentTasks)))
        m_maxConcurrentTasks = clampTasks(*count);
    if (const auto directory = textValue(settings.value(kDefaultOutputDirectory)))
        m_defaultOutputDirectory = *directory;
    if (const auto path = textValue(settings.value(kCustomFFmpegPath)))
        m_customFFmpegPath = *path;
    // Handed over even when no path is stored, so that a choice set earlier in the process does
    // not linger.
    PlatformPaths::setCustomFFmpegPath(m_customFFmpegPath);
    readBool(settings, kNotifyOnComplete, m_notifyOnComplete);
    readBool(settings, kSoundOnComplete, m_soundOnComplete);
    readBool(settings, kOpenFolderOnComplete, m_openFolderOnComplete);
    readEnum(settings, kDefaultVideoCodec, m_defaultVideoCodec);
    readEnum(settings, kDefaultAudioCodec, m_defaultAudioCodec);
    readEnum(settings, kDefaultContainerFormat, m_defaultContainerFormat);
    if (const auto crf = wholeNumber(settings.value(kDefaultCrf)))
        m_defaultCrf = clampCrf(*crf);
    readEnum(settings, kDefaultEncodingPreset, m_defaultEncodingPreset);
    readBool(settings, kDefaultTwoPass, m_defaultTwoPass);
}

// A new setting needs a line here and a matching one in load(), with the same key and the same
// form of value.
void SettingsProvider::save()
{
    // The whole set every time, so whichever save ends last leaves the store matching memory.
    // A failed write is not reported: the value stays in memory for this session.
    QSettings &settings = *m_settings;
    settings.setValue(kThemeMode, static_cast<int>(m_themeMode));
    settings.setValue(kLocale, m_locale);
    settings.setValue(kUseGpuAccel, m_useGpuAccel);
    // Enums are stored as positions, the form that readEnum() expects.
    settings.setValue(kPreferredHwAccel, enumIndex(m_preferredHwAccel));
    settings.setValue(kMaxConcurrentTasks, m_maxConcurrentTasks);
    writeOptional(settings, kDefaultOutputDirectory, m_defaultOutputDirectory);
    writeOptional(settings, kCustomFFmpegPath, m_customFFmpegPath);
    settings.remove(kCustomYtDlpPath);
    settings.setValue(kNotifyOnComplete, m_notifyOnComplete);
    settings.setValue(kSoundOnComplete, m_soundOnComplete);
    settings.setValue(kOpenFolderOnComplete, m_openFolderOnComplete);
    settings.setValue(kDefaultVideoCodec, enumIndex(m_defaultVideoCodec));
    settings.setValue(kDefaultAudioCodec, enumIndex(m_defaultAudioCodec));
    settings.setValue(kDefaultContainerFormat, enumIndex(m_defaultContainerFormat));
    settings.setValue(kDefaultCrf, m_defaultCrf);
    settings.setValue(kDefaultEncodingPreset, enumIndex(m_defaultEncodingPreset));
    settings.setValue(kDefaultTwoPass, m_defaultTwoPass);
    // setValue() may keep changes in memory for a while; sync() writes them out now.
    settings.sync();
}

// Notifies first and writes second. Nothing in here suspends and QCoro tasks start at once, so the
// work is done by the time the call returns, even if the caller drops the task.
QCoro::Task<> SettingsProvider::commit()
{
    // A listener may tear the store down (the root rebuilds on every change).
    QPointer guard(this);
    Q_EMIT changed();
    // If a listener deleted this object, m_settings and the values to write are gone with it.
    if (guard)
        save();
    co_return;
}

// The setters all assign before calling commit(), because listeners run inside it and read the new
// value through the getters.
QCoro::Task<> SettingsProvider::setThemeMode(ThemeMode mode)
{
    m_themeMode = mode;
    return commit();
}

QCoro::Task<> SettingsProvider::setLocale(QString locale)
{
    m_locale = std::move(locale);
    return commit();
}

QCoro::Task<> SettingsProvider::setUseGpuAccel(bool use)
{
    m_useGpuAccel = use;
    return commit();
}

QCoro::Task<> SettingsProvider::setPreferredHwAccel(HardwareAccel accel)
{
    m_preferredHwAccel = accel;
    return commit();
}

QCoro::Task<> SettingsProvider::setMaxConcurrentTasks(int count)
{
    // Clamped before the notification, so listeners see the value that will be stored: 20 is
    // announced and saved as 8.
    m_maxConcurrentTasks = clampTasks(count);
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultOutputDirectory(std::optional<QString> directory)
{
    m_defaultOutputDirectory = std::move(directory);
    return commit();
}

QCoro::Task<> SettingsProvider::setCustomFFmpegPath(std::optional<QString> path)
{
    m_customFFmpegPath = std::move(path);
    // Must come before commit(): a listener that starts a tool search on changed() should already
    // find the new path in force.
    PlatformPaths::setCustomFFmpegPath(m_customFFmpegPath);
    return commit();
}

QCoro::Task<> SettingsProvider::setNotifyOnComplete(bool notify)
{
    m_notifyOnComplete = notify;
    return commit();
}

QCoro::Task<> SettingsProvider::setSoundOnComplete(bool sound)
{
    m_soundOnComplete = sound;
    return commit();
}

QCoro::Task<> SettingsProvider::setOpenFolderOnComplete(bool open)
{
    m_openFolderOnComplete = open;
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultVideoCodec(VideoCodec codec)
{
    m_defaultVideoCodec = codec;
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultAudioCodec(AudioCodec codec)
{
    m_defaultAudioCodec = codec;
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultContainerFormat(ContainerFormat format)
{
    m_defaultContainerFormat = format;
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultCrf(int crf)
{
    m_defaultCrf = clampCrf(crf);
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultEncodingPreset(EncodingPreset preset)
{
    m_defaultEncodingPreset = preset;
    return commit();
}

QCoro::Task<> SettingsProvider::setDefaultTwoPass(bool twoPass)
{
    m_defaultTwoPass = twoPass;
    return commit();
}

QCoro::Task<> SettingsProvider::checkAvailability()
{
    // The search can outlast this object, so its result stays in a local until the guard confirms
    // that the members still exist.
    QPointer guard(this);
    BinaryAvailability availability = co_await PlatformPaths::checkBinaryAvailability();
    if (!guard)
        co_return;
    m_binaryAvailability = std::move(availability);
    // Notifies without going through commit(), as the search result is not among the stored
    // settings.
    Q_EMIT changed();
}

// Yields at most one entry. The preferred accelerator is kept while the GPU switch is off, so
// turning it on again restores the choice.
QList<HardwareAccel> SettingsProvider::offeredAccelerators() const
{
    if (!useGpuAccel() || preferredHwAccel() == HardwareAccel::none)
        return {};
    return {preferredHwAccel()};
}
