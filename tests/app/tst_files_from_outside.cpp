/*
 * Passes file paths to the main window's openFiles() and checks the file list and the drop zone's
 * message. One test mixes usable and unusable paths and waits for probing; the other passes only
 * unusable ones and expects an immediate refusal.
 */
#include "app/quorvel_app.h"
#include "app/windows_main_window.h"
#include "context/app_context.h"
#include "gui_environment.h"
#include "media_fixtures.h"
#include "pages/convert_page.h"
#include "providers/file_list_provider.h"
#include "widgets/common/drop_zone.h"
#include "widgets/convert/input_panel.h"

#include <QApplication>
#include <QFile>
#include <QTest>

// Files named outside the window (on the command line, or by a later start of the program)
// are taken as a drop of them would be: media files are listed and probed, others refused.
class TestFilesFromOutside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startFilesLandInTheConvertList()
    {
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        const QString video = media.videoWithAudio(QStringLiteral("영상 one.mp4"), 0.5);
        const QString audio = media.audioOnly(QStringLiteral("voice.m4a"), 0.5);
        // A real but empty file, so its type is the reason for refusal, whereas gone.mp4 below has
        // a fitting extension but is never created.
        QFile notes(env.home(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        const QString missing = env.home(QStringLiteral("gone.mp4"));

        // Declared before the objects that use it, so it is destroyed after them.
        AppContext context;
        QuorvelApp root(*qApp, context);
        root.show();
        WindowsMainWindow &window = *root.mainWindow();
        // Starts away from the convert page; otherwise the later check for page 0 would prove
        // nothing.
        window.setPageIndex(1);
        window.openFiles({video, notes.fileName(), missing, audio});

        QCOMPARE(window.pageIndex(), 0);
        auto &files = context.providers().get<FileListProvider>();
        QTRY_COMPARE(files.files().size(), 2);
        QCOMPARE(files.files().at(0).path(), video);
        QCOMPARE(files.files().at(1).path(), audio);
        // Files are listed before their probing ends, so media info is checked only once nothing
        // is loading.
        QTRY_COMPARE_WITH_TIMEOUT(files.loadingCount(), 0, 20000);
        for (const FileItem &item : files.files())
            QVERIFY2(item.mediaInfo() && !item.error(), qPrintable(item.path()));
        // Two of the four paths were dropped, yet no error shows because others were accepted.
        QCOMPARE(window.convertPage().inputPanel()->dropZone()->errorText(), QString());
    }

    void filesThatAreNotMediaAreRefusedAsAtADrop()
    {
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        AppContext context;
        WindowsMainWindow window(context);
        window.openFiles({env.home(QStringLiteral("notes.txt")), env.home(QStringLiteral("archive.zip"))});
        // Checked without waiting: the refusal has to be complete when openFiles() returns.
        QCOMPARE(context.providers().get<FileListProvider>().files().size(), 0);
        QCOMPARE(window.convertPage().inputPanel()->dropZone()->errorText(),
                 QStringLiteral("지원되지 않는 파일 형식입니다"));
    }
};

QTEST_MAIN(TestFilesFromOutside)
#include "tst_files_from_outside.moc"
