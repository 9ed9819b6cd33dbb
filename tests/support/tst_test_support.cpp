/*
 * Runs the real ffprobe and curl as child processes against generated media files and an HTTP
 * server on loopback, and compares what they report with what the fixtures are meant to provide.
 * The media test sends its files through one helper that turns ffprobe's JSON into an object,
 * empty on failure. The server tests register responses by path first, then fetch them with curl
 * and judge by exit code, output size and the server's own records.
 */
#include "base/support/wait_for_task.h"
#include "engine/process/process_manager.h"
#include "loopback_http_server.h"
#include "media_fixtures.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The fixtures later tests stand on: if these break, those tests would fail for the wrong
// reason, so they are checked here against the real tools.
class TestTestSupport : public QObject
{
    Q_OBJECT

    static QJsonObject probe(const QString &path)
    {
        ProcessManager runner;
        const ProcessResult result = waitForTask(runner.run(
            QStringLiteral("ffprobe"),
            {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", "-show_chapters", path}));
        // An empty object stands for "ffprobe refused the file". The text-as-MP4 check relies on
        // that, and the awkward-name checks rely on its opposite.
        if (result.exitCode != 0)
            return {};
        // Text that does not parse gives a null document, whose object() is empty too, so it reads
        // as a failed probe.
        return QJsonDocument::fromJson(result.stdoutText.toUtf8()).object();
    }

private Q_SLOTS:
    void mediaFixturesProbeAsIntended()
    {
        QTemporaryDir dir;
        MediaFixtures media(dir.path());

        const QJsonObject video = probe(media.videoWithAudio());
        QCOMPARE(video[QStringLiteral("streams")].toArray().size(), 2);

        const QJsonObject two = probe(media.twoVideoStreams());
        // The bool comparison adds 0 or 1, so streams of another type would not disturb the count.
        int videoStreams = 0;
        for (const auto stream : two[QStringLiteral("streams")].toArray())
            videoStreams += stream.toObject()[QStringLiteral("codec_type")].toString() == QLatin1String("video");
        QCOMPARE(videoStreams, 2);

        QCOMPARE(probe(media.withChapters())[QStringLiteral("chapters")].toArray().size(), 3);

        const QJsonObject rotated = probe(media.rotated());
        const QJsonObject rotatedVideo = rotated[QStringLiteral("streams")].toArray().at(0).toObject();
        // FFprobe versions differ in where they report rotation: as side data of the stream or as
        // a "rotate" tag. Either one is accepted.
        QVERIFY(rotatedVideo.contains(QStringLiteral("side_data_list"))
                || rotatedVideo[QStringLiteral("tags")].toObject().contains(QStringLiteral("rotate")));

        QCOMPARE(probe(media.audioOnly())[QStringLiteral("streams")].toArray().size(), 1);
        QVERIFY(probe(media.textAsMp4()).isEmpty());
        QCOMPARE(QFileInfo(media.zeroByte()).size(), 0);

        for (const QString &name : MediaFixtures::awkwardNames())
            QVERIFY2(!probe(media.videoWithAudio(name, 0.5)).isEmpty(), qPrintable(name));
    }

    void httpServerServesOverLoopback()
    {
        LoopbackHttpServer server;
        server.serve(QStringLiteral("/file.bin"), QByteArray(100'000, 'x'));
        server.serve(QStringLiteral("/gone"), {410, "gone", "text/plain"});
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("file.bin"));

        ProcessManager runner;
        // The requests share one output path, so the size of file.bin is checked before the next
        // fetch.
        auto fetch = [&](const QString &path) {
            return waitForTask(
                runner.run(QStringLiteral("curl"), {"-sS", "--fail", "-o", out, server.url(path).toString()}));
        };
        QCOMPARE(fetch(QStringLiteral("/file.bin")).exitCode, 0);
        QCOMPARE(QFileInfo(out).size(), 100'000);
        // Without --fail, curl would exit with 0 on a 410 or 404 answer.
        QVERIFY(fetch(QStringLiteral("/gone")).exitCode != 0);
        QVERIFY(fetch(QStringLiteral("/missing")).exitCode != 0);
        // Fetches run one after another, which makes the order fixed; a path that was not served
        // is recorded as well.
        QCOMPARE(server.requests(), (QStringList{"/file.bin", "/gone", "/missing"}));
    }

    // The misbehaving answers: curl's own limits are what ends a stalled or endless transfer,
    // and held requests are answered together once enough have come.
    void httpServerMisbehavesOnCue()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Response stalled{200, QByteArray(10'000, 's')};
        stalled.stallAfter = 100;
        server.serve(QStringLiteral("/stall"), stalled);
        LoopbackHttpServer::Response endless;
        endless.endless = true;
        server.serve(QStringLiteral("/endless"), endless);
        LoopbackHttpServer::Response held{200, "held"};
        held.holdUntil = 2;
        server.serve(QStringLiteral("/held"), held);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        ProcessManager runner;

        // curl gives up once the speed stays below 1000 bytes a second for one second. The server
        // stops after 100 of 10,000 bytes, so that limit is reached.
        const ProcessResult stall = waitForTask(runner.run(QStringLiteral("curl"),
                                                           {"-sS", "--speed-limit", "1000", "--speed-time", "1", "-o",
                                                            out, server.url(QStringLiteral("/stall")).toString()}));
        QCOMPARE(stall.exitCode, 28); // operation timed out
        QCOMPARE(QFileInfo(out).size(), 100);

        const ProcessResult flood = waitForTask(
            runner.run(QStringLiteral("curl"),
                       // Held to 16 MB/s: an idle machine moves the server's whole 2 GiB cap over loopback
                       // within the second, and the stream would end instead of being cut off.
                       {"-sS", "--max-time", "1", "--limit-rate", "16M", "-o", "/dev/null",
                        server.url(QStringLiteral("/endless")).toString()}));
        QCOMPARE(flood.exitCode, 28);
        // At 16 MB/s for one second, the 1 MiB threshold leaves a wide margin for a slow start.
        QVERIFY2(server.endlessBytesSent() > 1024 * 1024, qPrintable(QString::number(server.endlessBytesSent())));

        // Both requests must be started before either is waited for: the server holds its answer
        // until two have come, so waiting on the first alone would not end.
        auto first = runner.run(QStringLiteral("curl"), {"-sS", server.url(QStringLiteral("/held")).toString()});
        auto second = runner.run(QStringLiteral("curl"), {"-sS", server.url(QStringLiteral("/held")).toString()});
        QCOMPARE(waitForTask(std::move(first)).stdoutText, QStringLiteral("held"));
        QCOMPARE(waitForTask(std::move(second)).stdoutText, QStringLiteral("held"));
    }
};

QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_test_support.moc"
