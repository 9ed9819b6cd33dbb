/*
 * Converts plugin manifests and installation records to and from JSON, and words their sizes for
 * display. Both fromJson functions first insist on an object, then read key by key through helpers
 * that decide between a fallback, an empty value and an exception. The toJson functions write the
 * same key names, so a saved record can be read back. An installation record writes its manifest
 * nested inside itself, but when reading, the caller parses the manifest first and passes it in.
 */
#include "models/plugin_manifest.h"

#include "base/platform/plugin_platform.h"
#include "base/support/json_read.h"
#include "base/support/json_util.h"

namespace {

using Json = nlohmann::ordered_json;

// Serves the plain text fields, which cannot express absence. Optional fields call
// jsonread::text() directly and so stay empty when the key is missing.
QString textOr(const Json &json, const char *key, const QString &fallback)
{
    return jsonread::text(json, key).value_or(fallback);
}

// A list of texts; null or missing is empty, anything else (or any other element) fails.
QStringList textList(const Json &json, const char *key)
{
    QStringList values;
    const Json *list = jsonread::list(json, key);
    if (!list)
        return values;
    for (const Json &item : *list) {
        if (!item.is_string())
            throw JsonTypeError(std::string("\"") + key + "\" must hold only texts, not " + item.type_name());
        // The type check above must come first: on another type get_ref() would throw the JSON
        // library's own exception and not JsonTypeError.
        values << QString::fromStdString(item.get_ref<const std::string &>());
    }
    return values;
}

Json textListJson(const QStringList &values)
{
    // Starting from an explicit array makes an empty list come out as []; a default-constructed
    // Json would be written as null.
    Json list = Json::array();
    for (const QString &value : values)
        list.push_back(value.toStdString());
    return list;
}

// Enumerations are matched by value name; a value of another type is simply not a match.
template<class E>
std::optional<E> enumByName(const Json &json, const char *key)
{
    const Json *value = jsonread::find(json, key);
    // The empty result leaves the fallback to the caller: a category of 5 or an unknown name ends
    // as PluginCategory::other, and a status of 5 as PluginStatus::installed.
    if (!value || !value->is_string())
        return std::nullopt;
    return enumFromName<E>(QString::fromStdString(value->get_ref<const std::string &>()));
}

// An optional ISO 8601 text; a value that is not one reads as none.
std::optional<LocalTime> timeAt(const Json &json, const char *key)
{
    const auto text = jsonread::text(json, key);
    // A missing time and an unparseable one come out alike. The caller gives that its meaning: the
    // install time becomes now, the last use stays empty.
    return text ? parseIso8601(*text) : std::nullopt;
}

// The whole part and one decimal of bytes / unit, halves rounded up. Integer arithmetic keeps
// an exact half (1.25 MB) from going either way depending on binary rounding.
QString oneDecimal(qint64 bytes, qint64 unit)
{
    const qint64 whole = bytes / unit;
    const qint64 rest = bytes % unit;
    // Works in tenths of the unit. For 1310720 bytes (1.25 MB) whole is 1 and rest 262144, so
    // (2621440 + 524288) / 1048576 adds 3 and the result is 13 tenths, "1.3". Multiplying only the
    // rest by 10 keeps the products small, and since the rounded part is added before the split
    // below, it can carry: one byte short of 2 MB gives 20 tenths, "2.0".
    const qint64 tenths = whole * 10 + (rest * 10 + unit / 2) / unit;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

} // namespace

PluginManifest PluginManifest::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonTypeError(std::string("a plugin manifest must be an object, not ") + json.type_name());
    PluginManifest m;
    m.id = textOr(json, "id", QString());
    m.name = textOr(json, "name", QString());
    m.version = textOr(json, "version", QStringLiteral("1.0.0"));
    m.description = textOr(json, "description", QString());
    m.category = enumByName<PluginCategory>(json, "category").value_or(PluginCategory::other);
    m.executable = textOr(json, "executable", QString());
    m.supportedPlatforms = textList(json, "supported_platforms");
    m.author = jsonread::text(json, "author");
    m.homepage = jsonread::text(json, "homepage");
    m.license = jsonread::text(json, "license");
    m.downloadUrl = jsonread::text(json, "download_url");
    // A size that is not given is stored as 0, so it cannot be told from a stated 0 and is
    // displayed as "0 B".
    m.downloadSize = jsonread::integer(json, "download_size").value_or(0);
    m.installedSize = jsonread::integer(json, "installed_size").value_or(0);
    m.dependencies = textList(json, "dependencies");
    m.minAppVersion = jsonread::text(json, "min_app_version");
    m.iconAsset = jsonread::text(json, "icon_asset");
    m.screenshots = textList(json, "screenshots");
    m.features = textList(json, "features");
    m.changelog = jsonread::text(json, "changelog");
    m.sha256 = jsonread::text(json, "sha256");
    return m;
}

Json PluginManifest::toJson() const
{
    Json json;
    json["id"] = ::toJson(id);
    json["name"] = ::toJson(name);
    json["version"] = ::toJson(version);
    json["description"] = ::toJson(description);
    json["category"] = ::toJson(enumName(category));
    json["executable"] = ::toJson(executable);
    json["supported_platforms"] = textListJson(supportedPlatforms);
    json["author"] = jsonOrNull(author);
    json["homepage"] = jsonOrNull(homepage);
    json["license"] = jsonOrNull(license);
    json["download_url"] = jsonOrNull(downloadUrl);
    json["download_size"] = downloadSize;
    json["installed_size"] = installedSize;
    json["dependencies"] = textListJson(dependencies);
    json["min_app_version"] = jsonOrNull(minAppVersion);
    json["icon_asset"] = jsonOrNull(iconAsset);
    json["screenshots"] = textListJson(screenshots);
    json["features"] = textListJson(features);
    json["changelog"] = jsonOrNull(changelog);
    json["sha256"] = jsonOrNull(sha256);
    return json;
}

bool PluginManifest::isCurrentPlatformSupported() const
{
    // The names must match exactly, including case. An empty list supports no platform, not every
    // one.
    return supportedPlatforms.contains(platform::pluginPlatformName());
}

QString PluginManifest::downloadSizeString() const
{
    return formatSize(downloadSize);
}

QString PluginManifest::installedSizeString() const
{
    return formatSize(installedSize);
}

QString PluginManifest::toString() const
{
    return QStringLiteral("PluginManifest(") + id + QStringLiteral(" v") + version + QLatin1Char(')');
}

QString PluginManifest::formatSize(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    if (bytes < kib)
        return QString::number(bytes) + QStringLiteral(" B");
    // Adding half a unit before the division rounds to the nearest whole: 1536 bytes give 2048 /
    // 1024, "2 KB", and 1535 bytes still give "1 KB".
    if (bytes < mib)
        return QString::number((bytes + kib / 2) / kib) + QStringLiteral(" KB");
    if (bytes < gib)
        return oneDecimal(bytes, mib) + QStringLiteral(" MB");
    return oneDecimal(bytes, gib) + QStringLiteral(" GB");
}

// Must not hash a field that operator== ignores, or two equal manifests could land in different
// buckets of a QHash or QSet. Both use the id and the version.
size_t qHash(const PluginManifest &manifest, size_t seed) noexcept
{
    return qHashMulti(seed, manifest.id, manifest.version);
}

InstalledPlugin InstalledPlugin::fromJson(const Json &json, PluginManifest manifest)
{
    if (!json.is_object())
        throw JsonTypeError(std::string("an installed plugin must be an object, not ") + json.type_name());
    InstalledPlugin plugin;
    // The manifest comes from the parameter alone; the "manifest" key of json is not looked at
    // here, so passing the wrong one goes unnoticed.
    plugin.manifest = std::move(manifest);
    plugin.installPath = textOr(json, "install_path", QString());
    // A record without a usable time gets a new one at each reading, until it has been saved with
    // toJson().
    plugin.installedAt = timeAt(json, "installed_at").value_or(localNow());
    plugin.lastUsedAt = timeAt(json, "last_used_at");
    plugin.status = enumByName<PluginStatus>(json, "status").value_or(PluginStatus::installed);
    plugin.errorMessage = jsonread::text(json, "error_message");
    return plugin;
}

Json InstalledPlugin::toJson() const
{
    Json json;
    json["manifest"] = manifest.toJson();
    json["install_path"] = ::toJson(installPath);
    json["installed_at"] = ::toJson(formatIso8601Local(installedAt));
    // Null stands for a plugin with no recorded use, and timeAt() reads it back as such.
    json["last_used_at"] = lastUsedAt ? ::toJson(formatIso8601Local(*lastUsedAt)) : Json(nullptr);
    json["status"] = ::toJson(enumName(status));
    json["error_message"] = jsonOrNull(errorMessage);
    return json;
}
