/*
 * Pins down how plugin manifests, installed-plugin records and catalogue documents are read from
 * and written to JSON, plus the size text, platform check, folder-name rule and version ordering
 * around them. JSON text written in the tests goes through the readers, and the resulting fields,
 * or the JSON written back, are compared with expected values. Where a slot has a partner ending
 * in `_data`, Qt Test runs the partner first to fill a table, then runs the slot once per row, and
 * `QFETCH` picks values by column name. The test class holds no fields, so no test depends on
 * another having run.
 */
#include "base/platform/plugin_platform.h"
#include "base/support/json_read.h"
#include "engine/plugin/plugin_catalogue.h"
#include "models/plugin_manifest.h"

#include <QTest>

#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// Table columns carry values through `QVariant`, so both enums must be known to the meta-type
// system before `addColumn` and `QFETCH` can use them.
Q_DECLARE_METATYPE(PluginCategory)
Q_DECLARE_METATYPE(PluginStatus)

namespace {

// Throws on malformed text, so it suits literals known to be valid JSON. The result is an ordered
// value: object keys stay in the order they were written, which the key-order checks rely on.
Json parse(const char *text)
{
    return Json::parse(text);
}

// QCOMPARE cannot print a JSON value; its compact text shows what differs.
QString dump(const Json &json)
{
    // Keys print in stored order, so comparing two dumps checks key order as well as values.
    // Strings keep their quotes in the dump, which is why expected texts look like `\"other\"`.
    return QString::fromStdString(json.dump());
}

// Expects an object: asking an array iterator for its key throws. The list keeps the object's own
// order, so comparing it also catches a reordered, missing or extra key.
std::vector<std::string> keysOf(const Json &json)
{
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Keeps order and duplicates, so a comparison against a literal list checks position and count
// too.
QStringList ids(const QList<PluginManifest> &manifests)
{
    QStringList list;
    for (const auto &m : manifests)
        list << m.id;
    return list;
}

// The exact keys `toJson` must write for a manifest, in writing order. A field added to, removed
// from or moved within the written form has to change here as well, since the vectors are compared
// element by element.
const std::vector<std::string> kManifestKeys{"id",
                                             "name",
                                             "version",
                                             "description",
                                             "category",
                                             "executable",
                                             "supported_platforms",
                                             "author",
                                             "homepage",
                                             "license",
                                             "download_url",
                                             "download_size",
                                             "installed_size",
                                             "dependencies",
                                             "min_app_version",
                                             "icon_asset",
                                             "screenshots",
                                             "features",
                                             "changelog",
                                             "sha256"};

} // namespace

// Qt Test finds the tests through the meta-object system, so each must stay a private slot, and a
// data slot must keep its test's name plus `_data` or its rows are not picked up.
class TestPluginManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyIdReadsDefaultsAndWritesEveryKey()
    {
        // With a single key present, the other fields must take defaults instead of failing.
        const PluginManifest m = PluginManifest::fromJson(parse(R"({"id": "x"})"));
        QCOMPARE(m.version, QStringLiteral("1.0.0"));
        QCOMPARE(m.category, PluginCategory::other);
        QVERIFY(m.supportedPlatforms.isEmpty() && m.dependencies.isEmpty() && m.features.isEmpty());
        QCOMPARE(m.downloadSize, qint64(0));
        // These fields are optionals, so `!` asks whether a value is present. An empty string
        // would count as present and fail here.
        QVERIFY(!m.author && !m.downloadUrl && !m.sha256);

        // Unset values are still written: optionals as null, lists as empty arrays. No key is
        // dropped, so the key list stays the same however little was read.
        const Json json = m.toJson();
        QCOMPARE(keysOf(json), kManifestKeys);
        for (const char *key :
             {"author", "homepage", "license", "download_url", "min_app_version", "icon_asset", "changelog", "sha256"})
            QVERIFY2(json.at(key).is_null(), key);
        QCOMPARE(dump(json.at("category")), QStringLiteral("\"other\""));
        QVERIFY(json.at("supported_platforms").is_array() && json.at("supported_platforms").empty());
        // Nulls read back as the defaults, so a manifest survives a round trip through its file.
        QCOMPARE(dump(PluginManifest::fromJson(json).toJson()), dump(json));
    }

    void fullManifestRoundTrips()
    {
        // The keys stand in the same order as `kManifestKeys` and none is left out. Both matter,
        // because the final dump comparison would fail on a different order or on a null added for
        // an absent key.
        const Json json = parse(R"({"id": "w", "name": "W", "version": "2.1.0", "description": "d",
            "category": "imageProcessing", "executable": "w.exe", "supported_platforms": ["linux"],
            "author": "a", "homepage": "h", "license": "l", "download_url": "mirror.example/w.zip",
            "download_size": 5, "installed_size": 9000000000, "dependencies": ["base"],
            "min_app_version": "1.2", "icon_asset": "i", "screenshots": ["s1", "s2"], "features": ["f"],
            "changelog": "c", "sha256": "ab"})");
        const PluginManifest m = PluginManifest::fromJson(json);
        QCOMPARE(m.category, PluginCategory::imageProcessing);
        // 9000000000 is above 4294967295, the largest unsigned 32-bit value, so narrowing anywhere
        // on the way in or out would show up.
        QCOMPARE(m.installedSize, Q_INT64_C(9000000000));
        QCOMPARE(m.screenshots, QStringList({QStringLiteral("s1"), QStringLiteral("s2")}));
        QCOMPARE(dump(m.toJson()), dump(json));
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("name as number") << R"({"id": "x", "name": 5})";
        QTest::newRow("id as list") << R"({"id": ["x"]})";
        // An optional field accepts null or absence, yet a value of another type is still an error
        // rather than "not set".
        QTest::newRow("sha256 as boolean") << R"({"id": "x", "sha256": true})";
        QTest::newRow("platforms as text") << R"({"id": "x", "supported_platforms": "windows"})";
        QTest::newRow("dependency not text") << R"({"id": "x", "dependencies": ["a", 1]})";
        // Null stands for the default only as a field's whole value; inside a list of texts it is
        // a wrong type like the number in the row above.
        QTest::newRow("features with null") << R"({"id": "x", "features": [null]})";
        // A fractional size is refused, not cut down to 1.
        QTest::newRow("size as real") << R"({"id": "x", "download_size": 1.5})";
        QTest::newRow("size as text") << R"({"id": "x", "installed_size": "100"})";
        QTest::newRow("not an object") << R"(["x"])";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, document);
        // The row texts are themselves valid JSON, so parsing succeeds and the exception has to
        // come from `fromJson`. An exception of an unrelated type fails the test too.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PluginManifest::fromJson(Json::parse(document.toStdString())));
    }

    void categoryByValueName_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<PluginCategory>("expected");
        // Values are raw JSON fragments with their own quotes, which lets the same column hold a
        // string, a bare null or a number.
        QTest::newRow("value name") << R"("audioSeparation")" << PluginCategory::audioSeparation;
        QTest::newRow("label is not a name") << R"("Audio")" << PluginCategory::other;
        QTest::newRow("case matters") << R"("SpeechToText")" << PluginCategory::other;
        QTest::newRow("null") << "null" << PluginCategory::other;
        // Category is lenient where other fields are strict: a number gives `other` here, while a
        // number as `name` throws.
        QTest::newRow("index is not a name") << "1" << PluginCategory::other;
    }

    void categoryByValueName()
    {
        QFETCH(QString, value);
        QFETCH(PluginCategory, expected);
        // The fragment is spliced in before parsing: the row `"Audio"` yields `{"id": "x",
        // "category": "Audio"}`.
        const Json json = Json::parse((R"({"id": "x", "category": )" + value + "}").toStdString());
        QCOMPARE(PluginManifest::fromJson(json).category, expected);
    }

    void identityIsIdAndVersion()
    {
        PluginManifest a = PluginManifest::fromJson(parse(R"({"id": "w", "version": "1.0.0", "description": "one"})"));
        PluginManifest b = PluginManifest::fromJson(parse(R"({"id": "w", "version": "1.0.0", "description": "two"})"));
        // The descriptions differ, yet the manifests are equal, because only id and version count.
        QVERIFY(a == b);
        // Equal manifests must hash alike, or hashed containers would fail to find one by the
        // other.
        QCOMPARE(qHash(a), qHash(b));
        b.version = QStringLiteral("1.0.1");
        QVERIFY(!(a == b));
        QCOMPARE(a.toString(), QStringLiteral("PluginManifest(w v1.0.0)"));
    }

    void formatSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The casts are needed: a row value's type must match its column's, and a plain 0 is an
        // int.
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("largest bytes") << qint64(1023) << "1023 B";
        QTest::newRow("one KB") << qint64(1024) << "1 KB";
        // Whole KB, rounded to nearest with halves up: 1536 / 1024 = 1.5 gives 2, while 1535 /
        // 1024 is about 1.499 and gives 1.
        QTest::newRow("KB half rounds up") << qint64(1536) << "2 KB";
        QTest::newRow("KB just under a half") << qint64(1535) << "1 KB";
        // The unit is chosen from the byte count before rounding. 1048575 is one byte short of a
        // MB, so it stays in KB, and 1023.999 rounds to 1024.
        QTest::newRow("largest KB rounds to 1024") << qint64(1048575) << "1024 KB";
        QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
        // 1310720 / 1048576 is exactly 1.25 in binary, so this row shows a true tie going up to
        // 1.3; rounding half to even would give 1.2.
        QTest::newRow("exact half tenth rounds up") << qint64(1310720) << "1.3 MB"; // 1.25 MiB
        QTest::newRow("built-in download") << qint64(157286400) << "150.0 MB";
        QTest::newRow("one GB") << qint64(1073741824) << "1.0 GB";
        QTest::newRow("GB with decimal") << qint64(1610612736) << "1.5 GB";
        // GB is the largest unit, so 5 TB worth of bytes reads as 5120.0 GB. Starting with
        // `qint64(5)` keeps the product, 5497558138880, in 64-bit arithmetic.
        QTest::newRow("far beyond") << qint64(5) * 1024 * 1073741824 << "5120.0 GB";
    }

    void formatSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(PluginManifest::formatSize(bytes), text);
    }

    void platformSupport_data()
    {
        QTest::addColumn<QStringList>("platforms");
        QTest::addColumn<bool>("supported");
        // Asked for at run time so the same rows hold on each system the test is built for.
        const QString here = platform::pluginPlatformName();
        QTest::newRow("this system") << QStringList{QStringLiteral("macos"), here} << true;
        // An empty list means no platform is supported; it is not shorthand for "runs anywhere".
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("other systems only") << QStringList{QStringLiteral("beos"), QStringLiteral("plan9")} << false;
        QTest::newRow("case differs") << QStringList{here.toUpper()} << false;
    }

    void platformSupport()
    {
        QFETCH(QStringList, platforms);
        QFETCH(bool, supported);
        PluginManifest m;
        m.supportedPlatforms = platforms;
        QCOMPARE(m.isCurrentPlatformSupported(), supported);
    }

    void runningSystemName()
    {
#if defined(Q_OS_WIN)
        // The name is fixed per build target, and the last branch expects "linux" for anything
        // that is neither Windows nor macOS.
        QCOMPARE(platform::pluginPlatformName(), QStringLiteral("windows"));
#elif defined(Q_OS_MACOS)
        QCOMPARE(platform::pluginPlatformName(), QStringLiteral("macos"));
#else
        QCOMPARE(platform::pluginPlatformName(), QStringLiteral("linux"));
#endif
    }

    void installedStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<PluginStatus>("expected");
        QTest::newRow("error kept") << R"("error")" << PluginStatus::error;
        // An unrecognised or null status falls back to `installed` instead of throwing, so the
        // record stays readable.
        QTest::newRow("unknown name") << R"("broken")" << PluginStatus::installed;
        QTest::newRow("absent") << "null" << PluginStatus::installed;
    }

    void installedStatus()
    {
        QFETCH(QString, status);
        QFETCH(PluginStatus, expected);
        const Json json = Json::parse((R"({"install_path": "/p", "status": )" + status + "}").toStdString());
        // The manifest is a separate argument, so an empty one is enough when only the record's
        // own fields matter.
        QCOMPARE(InstalledPlugin::fromJson(json, {}).status, expected);
    }

    void installTimeFallsBackToReading_data()
    {
        QTest::addColumn<QString>("installedAt");
        QTest::newRow("absent") << "null";
        QTest::newRow("not a time") << R"("yesterday")";
    }

    void installTimeFallsBackToReading()
    {
        QFETCH(QString, installedAt);
        // Taken before reading so that, with a second reading afterwards, it brackets the moment
        // the fallback time was made. The exact instant cannot be predicted, only that it lies
        // between the two.
        const auto before = localNow();
        const Json json = Json::parse(
            (R"({"installed_at": )" + installedAt + R"(, "last_used_at": "soon"})").toStdString());
        const InstalledPlugin plugin = InstalledPlugin::fromJson(json, {});
        QVERIFY(plugin.installedAt >= before && plugin.installedAt <= localNow());
        // The two times fail differently: an unreadable install time becomes the current time,
        // while an unreadable last use becomes "none".
        QVERIFY(!plugin.lastUsedAt);
        QCOMPARE(plugin.installPath, QString());
    }

    void installedRecordRoundTrips()
    {
        const Json json = parse(R"({"manifest": {"id": "w"}, "install_path": "/plugins/w",
            "installed_at": "2024-05-01T09:30:15.250", "last_used_at": "2024-05-02T10:00:00.000123",
            "status": "updateAvailable", "error_message": "e"})");
        // `fromJson` does not get the manifest from the record by itself here; the caller reads
        // the nested object first and passes it in.
        const InstalledPlugin plugin = InstalledPlugin::fromJson(json, PluginManifest::fromJson(json.at("manifest")));
        const Json written = plugin.toJson();
        QCOMPARE(keysOf(written),
                 (std::vector<std::string>{"manifest", "install_path", "installed_at", "last_used_at", "status",
                                           "error_message"}));
        // Fractions come back with the digits they had: .250 stays three digits and .000123 stays
        // six. The second needs microsecond resolution, since milliseconds alone would turn it
        // into .000.
        QCOMPARE(dump(written.at("installed_at")), QStringLiteral("\"2024-05-01T09:30:15.250\""));
        QCOMPARE(dump(written.at("last_used_at")), QStringLiteral("\"2024-05-02T10:00:00.000123\""));
        QCOMPARE(dump(written.at("status")), QStringLiteral("\"updateAvailable\""));
        // The input manifest held only an id, yet the nested copy is written with the full key
        // list.
        QCOMPARE(keysOf(written.at("manifest")), kManifestKeys);

        InstalledPlugin fresh;
        QVERIFY(fresh.toJson().at("last_used_at").is_null());
        QVERIFY(fresh.toJson().at("error_message").is_null());
    }

    void builtInPair()
    {
        const auto builtIn = plugincatalogue::builtInManifests();
        // Order is part of the check, and the references below rely on it by taking positions 0
        // and 1.
        QCOMPARE(ids(builtIn), QStringList({QStringLiteral("whisper"), QStringLiteral("demucs")}));
        const PluginManifest &whisper = builtIn.at(0);
        const PluginManifest &demucs = builtIn.at(1);
        QCOMPARE(whisper.category, PluginCategory::speechToText);
        QCOMPARE(demucs.category, PluginCategory::audioSeparation);
        QCOMPARE(whisper.description, QStringLiteral("OpenAI Whisper 기반 음성 인식으로 자막을 자동 생성합니다."));
        QCOMPARE(demucs.description, QStringLiteral("Meta의 Demucs를 사용하여 음원을 분리합니다."));
        QCOMPARE(whisper.supportedPlatforms,
                 QStringList({QStringLiteral("macos"), QStringLiteral("windows"), QStringLiteral("linux")}));
        // Two sizes are joined without a separator to check both in one comparison: "150.0 MB"
        // followed by "500.0 MB".
        QCOMPARE(whisper.downloadSizeString() + whisper.installedSizeString(), QStringLiteral("150.0 MB500.0 MB"));
        QCOMPARE(demucs.downloadSizeString() + demucs.installedSizeString(), QStringLiteral("100.0 MB300.0 MB"));
        QCOMPARE(whisper.features.size(), 4);
        QCOMPARE(demucs.features.last(), QStringLiteral("기타 악기 분리"));
        for (const PluginManifest &m : builtIn) {
            // No address and no digest: they come from the download base, unchecked.
            QVERIFY(!m.downloadUrl && !m.sha256 && !m.homepage && !m.changelog);
            // The expected text is wrapped in an optional because `QCOMPARE` needs both sides to
            // have the same type; an unset author would fail as well.
            QCOMPARE(m.author, std::optional(QStringLiteral("Quorvel")));
            QCOMPARE(m.license, std::optional(QStringLiteral("MIT")));
            QCOMPARE(m.executable, m.id);
            QVERIFY(m.isCurrentPlatformSupported());
        }
    }

    void folderNameRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "whisper" << true;
        QTest::newRow("dashes, dots inside") << "my-plugin_2.v1" << true;
        QTest::newRow("Korean") << "자막" << true;
        // Device names are matched against the whole part before a dot, ignoring case. "CONSOLE"
        // passes because it merely begins with CON, while "Aux.txt" fails because its first part
        // is AUX.
        QTest::newRow("starts like a device") << "CONSOLE" << true;
        QTest::newRow("COM0 is no device") << "COM0" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("leading slash") << "/etc" << false;
        QTest::newRow("backslash") << "..\\x" << false;
        QTest::newRow("drive colon") << "c:" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("newline") << "a\nb" << false;
        // Windows drops trailing dots and spaces from names, so "plugin." would land in the same
        // folder as "plugin".
        QTest::newRow("trailing dot") << "plugin." << false;
        QTest::newRow("trailing space") << "plugin " << false;
        QTest::newRow("wildcard") << "a*" << false;
        QTest::newRow("CON") << "CON" << false;
        QTest::newRow("nul lower case") << "nul" << false;
        QTest::newRow("device with extension") << "Aux.txt" << false;
        QTest::newRow("COM1") << "com1" << false;
        QTest::newRow("LPT9 with extension") << "LPT9.log" << false;
        // Windows also treats the superscript digits one to three as device numbers, so COM¹ is
        // reserved just as COM1 is.
        QTest::newRow("COM superscript") << QStringLiteral("COM\u00B9") << false;
        // The plugin folder's own files: "installed.json" named as a plugin was deleted and
        // replaced by a folder, and every later install failed to save the list.
        QTest::newRow("the installed list") << "installed.json" << false;
        QTest::newRow("the installed list, other case") << "Installed.JSON" << false;
        QTest::newRow("its lock") << "installed.json.lock" << false;
        // The text after "installed.json." is arbitrary, so the rule covers the name with a dot
        // and anything behind it, in any case. "installed.jsonic" has no dot at that point and
        // remains a valid id.
        QTest::newRow("its temporary copy") << "INSTALLED.JSON.a1B2c3" << false;
        QTest::newRow("hidden, as staging folders are") << ".staging" << false;
        QTest::newRow("a longer name is a plugin") << "installed.jsonic" << true;
        // A leading dash can be read as an option when the name reaches a command line; further in
        // it is harmless.
        QTest::newRow("leading dash") << "-rf" << false;
        QTest::newRow("dash inside") << "a-b" << true;
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << false;
        QTest::newRow("DEL") << "a\x7f" << false;
        // The override character reverses what follows on screen, so this id would display as
        // "evilexe.png" although it ends in ".exe".
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202Egnp.exe") << false;
        QTest::newRow("left-to-right embedding") << QStringLiteral("\u202Aplugin") << false;
        QTest::newRow("right-to-left isolate") << QStringLiteral("a\u2067b") << false;
        QTest::newRow("pop directional isolate") << QStringLiteral("a\u2069") << false;
        QTest::newRow("left-to-right mark") << QStringLiteral("a\u200Eb") << false;
        QTest::newRow("right-to-left mark") << QStringLiteral("a\u200Fb") << false;
        QTest::newRow("Arabic letter mark") << QStringLiteral("a\u061Cb") << false;
        // Only the invisible direction controls are refused; letters of a right-to-left script are
        // ordinary name characters.
        QTest::newRow("Arabic letters") << QStringLiteral("\u0645\u0643\u0648\u0646") << true;
    }

    void folderNameRule()
    {
        QFETCH(QString, id);
        QFETCH(bool, safe);
        QCOMPARE(plugincatalogue::isSafePluginId(id), safe);
    }

    void catalogueDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("ids");
        // Six entries go in and two come out, in document order. Ids that break the folder rule,
        // and a missing id, are left out quietly: the test also expects the `skipped` list to be
        // empty.
        QTest::newRow("entries in order, unusable ids left out")
            << QByteArray(R"({"plugins": [{"id": "b"}, {"id": "../up"}, {"id": "a"}, {"id": ""}, {"name": "no id"},
                                          {"id": "NUL"}], "other": 1})")
            << QStringList{QStringLiteral("b"), QStringLiteral("a")};
        QTest::newRow("no plugins member") << QByteArray(R"({"version": 3})") << QStringList{};
        QTest::newRow("null plugins member") << QByteArray(R"({"plugins": null})") << QStringList{};
        // Only the top-level `plugins` array supplies entries, neither sibling arrays before or
        // after it nor the `features` list nested in an entry.
        QTest::newRow("lists elsewhere are not entries") << QByteArray(
            R"({"mirrors": [{"id": "m"}], "plugins": [{"id": "a", "features": ["f"]}], "x": [{"id": "y"}]})")
                                                         << QStringList{QStringLiteral("a")};
    }

    void catalogueDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, ids);
        const plugincatalogue::Catalogue catalogue = plugincatalogue::parseCatalogue(document);
        // The leading `::` reaches the helper function, since the fetched variable `ids` hides it
        // inside this slot.
        QCOMPARE(::ids(catalogue.manifests), ids);
        QCOMPARE(catalogue.skipped, QStringList());
    }

    // An entry that cannot be read costs only itself, and is named: its place in the list,
    // its id when it has a readable one, and why.
    void badEntriesCostOnlyThemselves_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("skipped");
        // Places count from 1, so the bad middle entry of three is "entry 2". A bare string has no
        // id to quote, so the colon follows directly.
        QTest::newRow("an entry not an object")
            << QByteArray(R"({"plugins": [{"id": "a"}, "b", {"id": "c"}]})") << "entry 2: ";
        QTest::newRow("a wrong type late")
            << QByteArray(R"({"plugins": [{"id": "a"}, {"id": "b", "name": 1}, {"id": "c"}]})") << "entry 2 (\"b\"): ";
        QTest::newRow("an entry a list") << QByteArray(R"({"plugins": [{"id": "a"}, ["b"], {"id": "c"}]})")
                                         << "entry 2: ";
        QTest::newRow("an entry null") << QByteArray(R"({"plugins": [{"id": "a"}, null, {"id": "c"}]})") << "entry 2: ";
        // The error sits deep in a list, after the id, and still discards the whole entry rather
        // than keeping a manifest with a shortened `features`.
        QTest::newRow("a wrong type in a list of texts")
            << QByteArray(R"({"plugins": [{"id": "a"}, {"id": "x", "features": ["x", 1]}, {"id": "c"}]})")
            << "entry 2 (\"x\"): ";
        QTest::newRow("a version that is a number")
            << QByteArray(R"({"plugins": [{"id": "a"}, {"id": "v", "version": 2}, {"id": "c"}]})")
            << "entry 2 (\"v\"): ";
    }

    void badEntriesCostOnlyThemselves()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, skipped);
        const plugincatalogue::Catalogue catalogue = plugincatalogue::parseCatalogue(document);
        QCOMPARE(::ids(catalogue.manifests), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(catalogue.skipped.size(), 1);
        // The prefix must match and something must follow it: the length check demands a reason
        // without fixing its wording.
        QVERIFY2(catalogue.skipped.first().startsWith(skipped) && catalogue.skipped.first().size() > skipped.size(),
                 qPrintable(catalogue.skipped.first()));
    }

    void damagedCatalogueIsRejected_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Broken syntax must surface as the same exception type as a wrong shape, so a caller can
        // handle both with one catch.
        QTest::newRow("not JSON") << QByteArray("<html>503</html>");
        QTest::newRow("cut short") << QByteArray(R"({"plugins": [{"id": "a"})");
        QTest::newRow("a list") << QByteArray(R"([{"id": "a"}])");
        QTest::newRow("plugins not a list") << QByteArray(R"({"plugins": {"id": "a"}})");
        // The list itself is complete, but the document is not. Entries already read must not be
        // returned, so the text has to be parsed to its end before the result counts.
        QTest::newRow("cut short after the list") << QByteArray(R"({"plugins": [{"id": "a"}], )");
    }

    void damagedCatalogueIsRejected()
    {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, plugincatalogue::parseCatalogue(document));
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("missing piece is zero") << "1.2"
                                               << "1.2.0" << 0;
        // Pieces compare as numbers, 10 > 9; as text "1.10.0" would sort before "1.9.9".
        QTest::newRow("numeric, not textual") << "1.10.0"
                                              << "1.9.9" << 1;
        QTest::newRow("smaller") << "1.9.9"
                                 << "1.10.0" << -1;
        // A fourth piece is ignored, so 5 against 1 makes no difference.
        QTest::newRow("only three positions") << "2.0.0.5"
                                              << "2.0.0.1" << 0;
        QTest::newRow("non-numeric piece is zero") << "1.x"
                                                   << "1.0" << 0;
        // "2-beta" is not a number and counts as zero, making the version 1.0.0, which is below
        // 1.0.1. Hence -1, although 2 looks larger than 1.
        QTest::newRow("suffix spoils the piece") << "1.0.2-beta"
                                                 << "1.0.1" << -1;
        QTest::newRow("first position decides") << "2"
                                                << "1.99.99" << 1;
        QTest::newRow("empty is zero") << ""
                                       << "0.0.0" << 0;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        // The result is compared exactly, so the function must return -1, 0 or 1, not just a value
        // of the right sign.
        QCOMPARE(plugincatalogue::compareVersions(a, b), result);
    }

    void exceptionTextForm()
    {
        const PluginException error(QStringLiteral("Plugin not found: x"));
        QCOMPARE(error.toString(), QStringLiteral("PluginException: Plugin not found: x"));
        // `what()` must carry the same prefixed text in UTF-8, so code catching it as a standard
        // exception sees the full message.
        QCOMPARE(QString::fromUtf8(error.what()), error.toString());
    }
};

// Runs with a core application only, so no display is needed. The generated moc file is included
// below because the `Q_OBJECT` class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestPluginManifest)
#include "tst_plugin_manifest.moc"
