#include "../plugins/plugin_fixture.h"
#include "cli/command_table.h"

#include <QTcpServer>
#include <QTest>
#include <QTextStream>

using namespace pluginfixture;

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QStringList &args)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code = runCommandLine(QStringList{QStringLiteral("plugins")} + args, out, err);
    out.flush();
    err.flush();
    return result;
}

// The list's rows as single-spaced text, so the test does not depend on column widths.
QStringList rows(const QString &listing)
{
    QStringList lines;
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.simplified();
    return lines;
}

} // namespace

class TestPluginsCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<World> m_world;

private Q_SLOTS:
    void init() { m_world = std::make_unique<World>(); }
    void cleanup() { m_world.reset(); }

    void listsBuiltInPairWithoutServer()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        qputenv("QUORVEL_PLUGIN_CATALOGUE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(port) + "/p.json");

        const Run r = run({QStringLiteral("list")});
        QCOMPARE(r.code, 0);
        QCOMPARE(rows(r.out),
                 QStringList({QStringLiteral("whisper 1.0.0 음성 인식 not installed"),
                              QStringLiteral("demucs 1.0.0 음원 분리 not installed")}));
        QCOMPARE(r.err, QString());
    }

    void installListUpdateRemove()
    {
        const QByteArray v1 = zip({{"tool.bin", "1"}});
        m_world->serveCatalogue({entry(QStringLiteral("tool"),
                                       {{"download_url", m_world->serveArchive(QStringLiteral("tool"), v1)},
                                        {"sha256", sha256(v1).toStdString()},
                                        {"category", "videoProcessing"}})});
        Run r = run({QStringLiteral("install"), QStringLiteral("tool")});
        QCOMPARE(r.code, 0);
        const QString folder = m_world->pluginDirectory() + QStringLiteral("/tool");
        QCOMPARE(rows(r.out),
                 QStringList({QStringLiteral("[tool] 0% 다운로드 중..."), QStringLiteral("[tool] 50% 다운로드 완료"),
                              QStringLiteral("[tool] 50% 압축 해제 중..."), QStringLiteral("[tool] 100% 설치 완료"),
                              QStringLiteral("tool 1.0.0: ") + folder}));
        QCOMPARE(rows(run({QStringLiteral("list")}).out),
                 QStringList{QStringLiteral("tool 1.0.0 영상 처리 installed")});

        // A new process sees a newer catalogue.
        PluginManagerSingleton::resetForTesting();
        const QByteArray v2 = zip({{"tool.bin", "2"}});
        m_world->server.serve(QStringLiteral("/archives/tool-2.zip"), v2);
        m_world->serveCatalogue({entry(
            QStringLiteral("tool"),
            {{"version", "1.1.0"},
             {"download_url", m_world->server.url(QStringLiteral("/archives/tool-2.zip")).toString().toStdString()}})});
        QCOMPARE(rows(run({QStringLiteral("list")}).out),
                 QStringList{QStringLiteral("tool 1.1.0 기타 update available")});
        r = run({QStringLiteral("update"), QStringLiteral("tool")});
        QCOMPARE(r.code, 0);
        // The new version is fetched first; the old one makes way only when it is ready.
        QCOMPARE(rows(r.out),
                 QStringList({QStringLiteral("[tool] 0% 다운로드 중..."), QStringLiteral("[tool] 50% 다운로드 완료"),
                              QStringLiteral("[tool] 50% 압축 해제 중..."), QStringLiteral("[tool] 100% 설치 완료"),
                              QStringLiteral("tool 1.1.0: ") + folder}));
        QCOMPARE(readFile(folder + QStringLiteral("/tool.bin")), QByteArray("2"));

        r = run({QStringLiteral("remove"), QStringLiteral("tool")});
        QCOMPARE(r.code, 0);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(rows(run({QStringLiteral("list")}).out), QStringList{QStringLiteral("tool 1.1.0 기타 not installed")});
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown id") << QStringList{"install", "nope"} << 1
                                    << "PluginException: Plugin not found: nope\n";
        QTest::newRow("download fails") << QStringList{"install", "whisper"} << 1
                                        << "PluginException: Download failed: ";
        QTest::newRow("remove what is not there")
            << QStringList{"remove", "whisper"} << 1 << "quorvel plugins: 'whisper' is not installed\n";
        QTest::newRow("no operation") << QStringList{} << 2
                                      << "quorvel plugins: an operation is missing\nUsage: quorvel plugins OPERATION";
        QTest::newRow("missing id") << QStringList{
            "install"} << 2 << "quorvel plugins install: a plugin ID is missing\nUsage: quorvel plugins install ID\n";
        QTest::newRow("unknown operation")
            << QStringList{"run", "whisper"} << 2 << "quorvel plugins: unknown operation 'run'\nUsage: quorvel plugins";
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        const Run r = run(args); // no catalogue and no archives served
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestPluginsCommand)
#include "tst_plugins_command.moc"
