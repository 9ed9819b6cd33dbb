/*
 * Turns a catalogue document into plugin manifests and holds the rules around them: which ids can
 * serve as folder names, how versions compare, how large an archive may be and where downloads
 * come from. parseCatalogue() sends entries through PluginManifest::fromJson and then
 * isSafePluginId(), which joins character tests with the reserved device and folder names. A bad
 * entry costs only itself, while a document of the wrong shape throws. The functions share
 * constants but no changing state, so they can be called in any order.
 */
#include "engine/plugin/plugin_catalogue.h"

#include "base/support/json_read.h"

#include <QSettings>

namespace plugincatalogue {

namespace {

const QString kDefaultCatalogueUrl = QStringLiteral(
    "https://raw.githubusercontent.com/quorvel-pro/plugins/main/plugins.json");
const QString kDefaultDownloadBaseUrl = QStringLiteral("https://raw.githubusercontent.com/quorvel-pro/plugins/main");

PluginManifest builtIn(QString id, QString name, QString description, PluginCategory category, qint64 downloadSize,
                       qint64 installedSize, QStringList features)
{
    PluginManifest m;
    // Copied here, not moved, because the executable below takes the same text.
    m.id = id;
    m.name = std::move(name);
    m.version = QStringLiteral("1.0.0");
    m.description = std::move(description);
    m.category = category;
    m.executable = std::move(id);
    m.supportedPlatforms = {QStringLiteral("macos"), QStringLiteral("windows"), QStringLiteral("linux")};
    m.author = QStringLiteral("Quorvel");
    m.license = QStringLiteral("MIT");
    m.downloadSize = downloadSize;
    m.installedSize = installedSize;
    m.features = std::move(features);
    return m;
}

// "com1.txt" is cut to "COM1" and refused, while "com10" has five characters and passes.
// Upper-casing makes the comparison blind to case, and trimming catches "nul .txt".
bool isReservedDeviceName(const QString &id)
{
    // Windows resolves these to devices whatever follows the first dot ("nul.txt" too).
    const QString stem = id.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                   QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(stem))
        return true;
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar digit = stem.at(3);
        // COM¹, COM², COM³ are reserved as well as COM1 … COM9.
        return (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9)
            || digit == QChar(0x00B2) || digit == QChar(0x00B3);
    }
    return false;
}

// C0 and C1 controls and DEL: they end lines, move the cursor or vanish in a terminal.
bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// The marks and embeddings that reorder the text around them.
bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A missing or non-numeric piece counts as 0, so "1.2" equals "1.2.0" and the last piece of
// "1.2.3-beta" is read as 0.
qint64 versionPiece(const QStringList &pieces, int index)
{
    if (index >= pieces.size())
        return 0;
    bool ok = false;
    const qint64 value = pieces.at(index).toLongLong(&ok, 10);
    return ok ? value : 0;
}

// The environment wins over the stored setting, and that over the fallback; an empty value counts
// as unset at both levels. Nothing is cached, so a changed setting holds from the next call.
QString setting(const char *environment, const QString &key, const QString &fallback)
{
    const QString overridden = qEnvironmentVariable(environment);
    if (!overridden.isEmpty())
        return overridden;
    QSettings settings(QStringLiteral("QuorvelPro"), QStringLiteral("QuorvelPro"));
    const QString value = settings.value(key).toString();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QList<PluginManifest> builtInManifests()
{
    // The two numbers are bytes, download size first: 157286400 is 150 MiB and 524288000 is 500
    // MiB.
    return {
        builtIn(QStringLiteral("whisper"), QStringLiteral("Whisper"),
                QStringLiteral("OpenAI Whisper 기반 음성 인식으로 자막을 자동 생성합니다."),
                PluginCategory::speechToText, 157286400, 524288000,
                {QStringLiteral("다국어 음성 인식"), QStringLiteral("자동 언어 감지"),
                 QStringLiteral("타임스탬프 정확도 향상"), QStringLiteral("SRT/VTT 출력")}),
        builtIn(QStringLiteral("demucs"), QStringLiteral("Demucs"),
                QStringLiteral("Meta의 Demucs를 사용하여 음원을 분리합니다."), PluginCategory::audioSeparation,
                104857600, 314572800,
                {QStringLiteral("보컬 분리"), QStringLiteral("드럼 분리"), QStringLiteral("베이스 분리"),
                 QStringLiteral("기타 악기 분리")}),
    };
}

// Works by exclusion: what is not named here passes, letters of other scripts included. The id
// must stay a single path component on Windows as well as elsewhere, whichever system runs this.
bool isSafePluginId(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    // Both path separators, and the other printable characters Windows does not allow in file
    // names.
    static const QString forbidden = QStringLiteral("/\\:<>\"|?*");
    for (const QChar c : id) {
        if (isControlCharacter(c) || isDirectionControl(c) || forbidden.contains(c))
            return false;
    }
    // Windows drops trailing dots and spaces, so "demo." would land in the folder of "demo". A
    // leading dash could be read as an option on a command line.
    if (id.endsWith(QLatin1Char('.')) || id.endsWith(QLatin1Char(' ')) || id.startsWith(QLatin1Char('-')))
        return false;
    return !isReservedDeviceName(id) && !isReservedPluginFolderName(id);
}

// Refuses hidden names, the installed-list file's own name and that name followed by a dot and
// anything more, in any case, so that no plugin folder collides with them.
bool isReservedPluginFolderName(const QString &name)
{
    const QString installed = QString::fromLatin1(kInstalledFileName);
    return name.startsWith(QLatin1Char('.')) || name.compare(installed, Qt::CaseInsensitive) == 0
        || name.startsWith(installed + QLatin1Char('.'), Qt::CaseInsensitive);
}

// Ids that differ only in case, such as "Demucs" and "demucs", get the same key, as they would
// share a folder on a case-insensitive file system.
QString pluginFolderKey(const QString &id)
{
    return id.toCaseFolded();
}

Catalogue parseCatalogue(const QByteArray &document)
{
    using Event = jsonread::Json::parse_event_t;
    // Each entry of "plugins" is read into a manifest as soon as the parser has it and then
    // left out of the document: a catalogue of a hundred thousand entries is never held twice,
    // and there is no tree of them to build and free. Depths: 0 the document, 1 its members,
    // 2 the entries of its lists.
    Catalogue catalogue;
    // Counts refused entries along with accepted ones, so "entry 3" in a message is the third in
    // the list, counting from 1.
    int entries = 0;
    bool atPluginsKey = false;
    bool inPlugins = false;
    // The parser calls this as it reads; returning false makes it discard the value just finished.
    const auto takeEntry = [&](int depth, Event event, jsonread::Json &parsed) {
        if (depth == 1) {
            // The key arrives before its value, so this remembers whether the list that opens next
            // belongs to "plugins". Lists under other keys are passed over.
            if (event == Event::key)
                atPluginsKey = parsed == "plugins";
            else if (event == Event::array_start && atPluginsKey)
                inPlugins = true;
            else if (event == Event::array_end)
                inPlugins = false;
            return true;
        }
        // Values deeper than 2 are parts of an entry and have to be kept, or the manifest would be
        // read from an incomplete object.
        if (!inPlugins || depth != 2 || event == Event::object_start || event == Event::array_start)
            return true;
        // A whole entry: an object, or a value or list that fromJson refuses.
        ++entries;
        try {
            PluginManifest manifest = PluginManifest::fromJson(parsed);
            if (isSafePluginId(manifest.id))
                catalogue.manifests << std::move(manifest);
        } catch (const std::exception &error) {
            // The id is quoted only when it is a string; asking another type for one would throw
            // from inside this handler.
            QString name;
            if (parsed.is_object() && parsed.contains("id") && parsed["id"].is_string())
                name = QStringLiteral(" (\"%1\")").arg(QString::fromStdString(parsed["id"].get<std::string>()));
            catalogue.skipped
                << QStringLiteral("entry %1%2: %3").arg(entries).arg(name, QString::fromUtf8(error.what()));
        }
        // The entry has been used, so it is dropped and "plugins" stays behind as an empty list.
        return false;
    };
    jsonread::Json json;
    try {
        json = jsonread::parse(std::string_view(document.constData(), static_cast<std::size_t>(document.size())),
                               takeEntry);
    } catch (const nlohmann::json::parse_error &error) {
        // Rethrown as the type used for a wrongly shaped document, so a caller can handle both in
        // one place.
        throw JsonTypeError(std::string("the catalogue is not JSON: ") + error.what());
    }
    if (!json.is_object())
        throw JsonTypeError(std::string("the catalogue must be an object, not ") + json.type_name());
    // A "plugins" that is not a list fails here; one that is has been read above.
    if (!jsonread::list(json, "plugins"))
        return {};
    return catalogue;
}

qint64 archiveSizeCap(const PluginManifest &manifest)
{
    constexpr qint64 mib = 1024 * 1024;
    constexpr qint64 undeclared = 4096 * mib;
    // A size that is absent, negative or beyond 4 GiB is not relied on and gets the 4 GiB cap.
    // That bound also keeps the sum below far from overflowing.
    if (manifest.downloadSize <= 0 || manifest.downloadSize > undeclared)
        return undeclared;
    // Allows a tenth more than declared plus 1 MiB: 104857600 bytes give 104857600 + 10485760 +
    // 1048576 = 116391936. The fixed part leaves room for small archives, where a tenth is next to
    // nothing.
    return manifest.downloadSize + manifest.downloadSize / 10 + mib;
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const qint64 x = versionPiece(left, i);
        const qint64 y = versionPiece(right, i);
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

QString catalogueUrl()
{
    return setting("QUORVEL_PLUGIN_CATALOGUE_URL", QStringLiteral("pluginCatalogueUrl"), kDefaultCatalogueUrl);
}

QString downloadBaseUrl()
{
    QString url = setting("QUORVEL_PLUGIN_DOWNLOAD_BASE_URL", QStringLiteral("pluginDownloadBaseUrl"),
                          kDefaultDownloadBaseUrl);
    // Strips however many slashes the setting ends with, so a path can be appended after a single
    // one.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace plugincatalogue
