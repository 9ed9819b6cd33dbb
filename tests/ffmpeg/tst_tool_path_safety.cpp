/*
 * Gives ffprobe and ffmpeg relative file names that look like something else, and checks that the
 * plain file was read or written. The test changes into a temporary folder first, so that Qt and
 * the tools resolve each name to the same place, and changes back at the end. One list of names
 * feeds both tests: one probes a copy of the source under the name, the other converts to it.
 */
#include "base/support/wait_for_task.h"
#include "engine/ffmpeg/ffmpeg_command_builder.h"
#include "engine/ffmpeg/ffprobe_wrapper.h"
#include "engine/process/process_manager.h"
#include "media_fixtures.h"
#include "models/convert_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// File names that ffmpeg and ffprobe would read as options, protocols or standard streams
// if they were passed as they are. Each is a real file in the working folder; the tools
// must open exactly that file.
class TestToolPathSafety : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_savedCwd;
    QString m_source;

    // Not a slot, so QTest does not run it as a test; the two _data slots call it.
    static void names()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"-y.mp4", "-version", "-", "pipe:1", "concat:source.mp4|source.mp4", "http:x.mp4",
                                 "x:y.mp4", "subfile,,start,0,end,0,,:source.mp4", "file:source.mp4"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        MediaFixtures media(m_dir.path());
        m_source = media.videoWithAudio(QStringLiteral("source.mp4"), 1.0);
        // Saved before the change, so that cleanupTestCase can leave the folder before m_dir
        // removes it.
        m_savedCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }

    void cleanupTestCase() { QDir::setCurrent(m_savedCwd); }

    void ffprobeOpensThePlainFile_data() { names(); }

    void ffprobeOpensThePlainFile()
    {
        QFETCH(QString, name);
        // QFile::copy does not overwrite, and both tests use the same names, so a leftover file
        // has to go first.
        QFile::remove(name);
        QVERIFY(QFile::copy(m_source, name));
        ProcessManager runner;
        FFprobeWrapper wrapper(runner);
        const MediaInfo info = waitForTask(wrapper.probe(name));
        // The result must carry the name as the caller gave it, without any form adapted for the
        // tool.
        QCOMPARE(info.filePath, name);
        QVERIFY(info.video);
        QCOMPARE(info.fileSize, QFileInfo(m_source).size());
        // Microseconds: 0.9 to 1.1 seconds around the 1.0 second source.
        QVERIFY(info.duration.count() > 900'000 && info.duration.count() < 1'100'000);
    }

    void ffmpegWritesThePlainFile_data() { names(); }

    void ffmpegWritesThePlainFile()
    {
        QFETCH(QString, name);
        // This skips "-version", "-" and "pipe:1"; the other six names end in .mp4.
        if (!name.endsWith(QLatin1String(".mp4")))
            QSKIP("an output name needs an extension for ffmpeg to choose the container");
        // An ordinary input name, different per row through the hash, leaves the output name as
        // the one unusual argument.
        const QString input = QStringLiteral("input-") + QString::number(qHash(name)) + QStringLiteral(".mp4");
        QFile::remove(input);
        QVERIFY(QFile::copy(m_source, input));
        // With the old file gone, a file found afterwards was written by this run.
        QFile::remove(name);

        ConvertSettings settings;
        settings.videoSettings = VideoSettings::standard().copyWith({.preset = EncodingPreset::ultrafast});
        const QStringList args
            = FFmpegCommandBuilder().setInput(input).setOutput(name).applyConvertSettings(settings).build();
        ProcessManager runner;
        const ProcessResult result = waitForTask(runner.run(QStringLiteral("ffmpeg"), args, std::chrono::seconds{60}));
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY(QFileInfo(name).isFile());
        QVERIFY(QFileInfo(name).size() > 1000);
        QCOMPARE(QFileInfo(input).size(), QFileInfo(m_source).size()); // the input is untouched
    }
};

QTEST_GUILESS_MAIN(TestToolPathSafety)
#include "tst_tool_path_safety.moc"
