#pragma once

#include "base/support/iso_time.h"
#include "base/support/quorvel_exception.h"
#include "models/enums.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

// A failure of the plugin subsystem; the message is what the user is shown.
class PluginException final : public QuorvelException
{
public:
    using QuorvelException::QuorvelException;
    QString className() const override { return QStringLiteral("PluginException"); }
};

// The description of a plugin as the catalogue or the built-in list offers it.
struct PluginManifest
{
    QString id;
    QString name;
    QString version = QStringLiteral("1.0.0");
    QString description;
    PluginCategory category = PluginCategory::other;
    QString executable;
    QStringList supportedPlatforms;
    std::optional<QString> author;
    std::optional<QString> homepage;
    std::optional<QString> license;
    std::optional<QString> downloadUrl;
    qint64 downloadSize = 0;
    qint64 installedSize = 0;
    QStringList dependencies;
    std::optional<QString> minAppVersion;
    std::optional<QString> iconAsset;
    QStringList screenshots;
    QStringList features;
    std::optional<QString> changelog;
    // Expected SHA-256 of the archive, lowercase hexadecimal.
    std::optional<QString> sha256;

    // Missing and null keys take their defaults; a value of the wrong JSON type throws
    // JsonTypeError. An unknown category name reads as `other`.
    static PluginManifest fromJson(const nlohmann::ordered_json &json);
    // All twenty keys in a fixed order, absent values as null.
    nlohmann::ordered_json toJson() const;

    // Whether the running system's plugin platform name is among the supported ones.
    bool isCurrentPlatformSupported() const;
    QString downloadSizeString() const;
    QString installedSizeString() const;
    // "PluginManifest(whisper v1.0.0)"
    QString toString() const;

    // "512 B", "2 KB", "150.0 MB", "1.5 GB": powers of 1024 under the customary suffixes.
    static QString formatSize(qint64 bytes);

    // Identity is the id and the version; the other fields describe the same release.
    friend bool operator==(const PluginManifest &a, const PluginManifest &b)
    {
        return a.id == b.id && a.version == b.version;
    }
};

size_t qHash(const PluginManifest &manifest, size_t seed = 0) noexcept;

// Every member may be moved as plain bytes (Qt's own texts and lists, and optionals of them),
// so a list of a hundred thousand manifests grows by reallocation instead of entry by entry.
Q_DECLARE_TYPEINFO(PluginManifest, Q_RELOCATABLE_TYPE);

// The local record of an installed plugin, one entry of "installed.json".
struct InstalledPlugin
{
    PluginManifest manifest;
    QString installPath;
    LocalTime installedAt;
    std::optional<LocalTime> lastUsedAt;
    PluginStatus status = PluginStatus::installed;
    std::optional<QString> errorMessage;

    // `manifest` is the entry's "manifest" member, already read. An absent or unreadable
    // install time reads as the moment of reading; an unknown status as `installed`.
    static InstalledPlugin fromJson(const nlohmann::ordered_json &json, PluginManifest manifest);
    nlohmann::ordered_json toJson() const;
};
