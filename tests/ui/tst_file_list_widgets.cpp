// The input side of the convert page: what the drop zone lets through, how the file list
// shows real probes, searches, sorts and selections, and that a large list stays cheap.
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "engine/ffmpeg/frame_grabber.h"
#include "gui_environment.h"
#include "media_fixtures.h"
#include "model_testers.h"
#include "providers/file_list_provider.h"
#include "providers/thumbnail_provider.h"
#include "scripted_dialogs.h"
#include "widget_actions.h"
#include "widgets/common/drop_zone.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/tasks/remaining_time.h"
#include "widgets/convert/file_list_item.h"
#include "widgets/convert/file_list_model.h"
#include "widgets/convert/file_list_widget.h"
#include "widgets/convert/media_text.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

// Lets a test put ready-made rows into the provider without probing a file. It writes m_files
// directly, so whatever checks the normal adding path makes are not run on these rows.
struct FileListProviderTestAccess
{
    // The whole list is replaced, not added to. commit() has to follow the assignment:
    // tenThousandRowsMakeNoWidgets calls this with the widget already on screen and then expects
    // the model to hold the new rows.
    static void setFiles(FileListProvider &provider, QList<FileItem> files)
    {
        provider.m_files = std::move(files);
        provider.commit();
    }
};

using widgetactions::find;

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Sends what a file manager sends: the drag entering with the URLs, then the drop.
bool dragAndDrop(QWidget &target, const QList<QUrl> &urls)
{
    // Both events keep a bare pointer to this object and do not own it. It is declared before them
    // so that it is destroyed after them.
    QMimeData data;
    data.setUrls(urls);
    // The centre is taken from the current size, so a test that cares where the drop lands must
    // resize the target first. The enter event takes whole pixels, the drop event takes the
    // fractional point.
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // sendEvent runs the handler before it returns, so the answer can be read at once. A refused
    // enter ends the drag as it would on a desktop, with no drop sent. True means only that the
    // drop was delivered: a lone notes.txt also gives true, though no file is chosen.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return true;
}

// isVisibleTo(&root) tells whether the widget would be seen if root were shown. It follows
// explicit hiding inside the widget tree and does not depend on the window already being on
// screen.
bool shown(QWidget &root, const char *name)
{
    return find<QWidget>(root, name)->isVisibleTo(&root);
}

// Rows for tests that need a list but no media. Nothing is written to disk, so the paths lead
// nowhere, and only path, size and duration are filled in. Even rows are ticked: a count of 4
// gives rows 0 and 2, a count of 50 gives 25 ticked rows.
QList<FileItem> syntheticFiles(int count)
{
    QList<FileItem> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Padding to five digits makes name order equal number order: 7 becomes clip_00007.mp4 and
        // 10 becomes clip_00010.mp4. The search test also relies on this fixed width.
        const QString path = QStringLiteral("/videos/clip_%1.mp4").arg(i, 5, 10, QLatin1Char('0'));
        MediaInfo info;
        info.filePath = path;
        // Each file is one byte larger than the one before, so ordering by size has no ties.
        // Durations do repeat, starting again at zero every 600 rows.
        info.fileSize = 1000 + i;
        info.duration = std::chrono::seconds(i % 600);
        // The id is made from a time and a number that both grow with i, so no two rows are given
        // the same input. Selection calls find their row by this id.
        files.append(FileItem(FileListProvider::makeId(1700000000000 + i, i), path, std::move(info), i % 2 == 0));
    }
    return files;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The tests share no members: each builds its own objects on the stack. Child
// widgets are looked up by object name and Korean texts are compared letter by letter, so changing
// either in the widgets means changing it here.
class TestFileListWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One table serves four formatters, and kind picks between them. The value is in bytes for
    // size and estimate, and in microseconds for clock and remaining.
    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("size 1023") << "size" << 1023LL << "1023 B";
        QTest::newRow("size 1024") << "size" << 1024LL << "1.0 KB";
        QTest::newRow("size 1.5 KB") << "size" << 1536LL << "1.5 KB";
        QTest::newRow("size 1 MiB") << "size" << 1048576LL << "1.0 MB";
        // The unit is chosen before rounding. One byte short of 1 GiB is still counted in MB, and
        // 1073741823 / 1048576 = 1023.999999 then rounds up to 1024.0.
        QTest::newRow("size just under 1 GiB") << "size" << 1073741823LL << "1024.0 MB";
        QTest::newRow("size 1 GiB") << "size" << 1073741824LL << "1.00 GB";
        // A clock cuts the fraction off and does not round: 59.9 s stays 0:59 and must not become
        // 1:00.
        QTest::newRow("clock 59.9 s") << "clock" << 59'900'000LL << "0:59";
        QTest::newRow("clock 61 s") << "clock" << 61'000'000LL << "1:01";
        QTest::newRow("clock 3:07") << "clock" << 187'000'000LL << "3:07";
        QTest::newRow("clock 1 h") << "clock" << 3'600'000'000LL << "1:00:00";
        // 3787 s is 1 h and 187 s, which is 3 min 7 s. Minutes get a leading zero once an hour
        // stands before them; in the 3:07 row above they have none.
        QTest::newRow("clock 1:03:07") << "clock" << 3'787'000'000LL << "1:03:07";
        // 3930 s is 1 h, 5 min and 30 s. From one hour up the seconds are dropped, while the
        // minutes stay even when they are zero, as the row for exactly one hour shows.
        QTest::newRow("remaining 1 h 5 min 30 s") << "remaining" << 3'930'000'000LL << "1시간 5분";
        QTest::newRow("remaining 2 min 3 s") << "remaining" << 123'000'000LL << "2분 3초";
        QTest::newRow("remaining 45.9 s") << "remaining" << 45'900'000LL << "45초";
        QTest::newRow("remaining 1 h exactly") << "remaining" << 3'600'000'000LL << "1시간 0분";
        QTest::newRow("estimate 29.53 MiB") << "estimate" << qint64(29.53 * 1048576) << "29.5 MB";
        // 12698 / 1024 is about 12.4, shown as 12: an estimate in KB has no decimals, whereas
        // fileSize shows 1536 bytes as 1.5 KB. In MB an estimate has one decimal and in GB two.
        QTest::newRow("estimate 12.4 KiB") << "estimate" << 12698LL << "12 KB";
        QTest::newRow("estimate 300 B") << "estimate" << 300LL << "300 B";
        QTest::newRow("estimate 1.25 GiB") << "estimate" << 1342177280LL << "1.25 GB";
    }
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        // The last branch takes whatever kind is not named above it, so a new kind needs its own
        // branch or its rows are compared with mediatext::estimate.
        if (kind == QLatin1String("size"))
            QCOMPARE(mediatext::fileSize(value), text);
        else if (kind == QLatin1String("clock"))
            QCOMPARE(mediatext::clock(microseconds(value)), text);
        else if (kind == QLatin1String("remaining"))
            QCOMPARE(formatRemainingTime(microseconds(value), TimeUnits::words), text);
        else
            QCOMPARE(mediatext::estimate(value), text);
    }

    void dropZoneFiltersDroppedFiles_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QString>("error");
        // The test creates none of these files. The rows pass or fail on the path text alone, so
        // the filter must not require that a file exists.
        const auto local = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
        QTest::newRow("upper-case extension")
            << QList<QUrl>{local("/v/MOVIE.MP4")} << QStringList{"/v/MOVIE.MP4"} << QString();
        QTest::newRow("mts and m4v") << QList<QUrl>{local("/v/a.mts"), local("/v/b.M4V")}
                                     << QStringList{"/v/a.mts", "/v/b.M4V"} << QString();
        QTest::newRow("text alone") << QList<QUrl>{local("/v/notes.txt")} << QStringList{}
                                    << "지원되지 않는 파일 형식입니다";
        QTest::newRow("mpg is not offered")
            << QList<QUrl>{local("/v/old.mpg")} << QStringList{} << "지원되지 않는 파일 형식입니다";
        // One supported file is enough to suppress the error: readme.md is left out without a
        // word. The result also keeps z before a, so the drop zone must not sort.
        QTest::newRow("mixed keeps drop order")
            << QList<QUrl>{local("/v/z.mkv"), local("/v/readme.md"), local("/v/a.opus")}
            << QStringList{"/v/z.mkv", "/v/a.opus"} << QString();
        // The extension has to come from the last part of the path. Searching the whole path for
        // .mp4 would let this picture through.
        QTest::newRow("extension only in a folder name")
            << QList<QUrl>{local("/v/clips.mp4/cover.jpg")} << QStringList{} << "지원되지 않는 파일 형식입니다";
    }
    void dropZoneFiltersDroppedFiles()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, accepted);
        QFETCH(QString, error);
        DropZone zone(DropZone::Picker::multiple);
        zone.resize(300, 180);
        zone.show();
        QSignalSpy chosen(&zone, &DropZone::filesChosen);
        // This holds for the unsupported rows too: local files are let in at the enter event, and
        // their type is judged at the drop.
        QVERIFY(dragAndDrop(zone, urls));
        QVERIFY(!zone.isDragging());
        // The signal carries the whole list, so two accepted files still make one signal. With
        // nothing accepted it must not be sent at all, not even with an empty list.
        QCOMPARE(chosen.size(), accepted.isEmpty() ? 0 : 1);
        if (!accepted.isEmpty())
            QCOMPARE(chosen.at(0).at(0).toStringList(), accepted);
        QCOMPARE(zone.errorText(), error);
    }

    // A web address is no file here: the drag is refused outright, nothing is added.
    void dropZoneRefusesRemoteDrags()
    {
        DropZone zone(DropZone::Picker::multiple);
        zone.show();
        QSignalSpy chosen(&zone, &DropZone::filesChosen);
        // The refusal must come at the enter event, because the helper returns false only there.
        // No drop follows, so the checks below also show that a refused enter leaves no dragging
        // look behind.
        QVERIFY(!dragAndDrop(zone, {QUrl(QStringLiteral("https://example.org/clip.mp4"))}));
        QVERIFY(!zone.isDragging());
        QCOMPARE(chosen.size(), 0);
    }

    void dropZoneShowsTheDraggingLookUntilLeft()
    {
        DropZone zone(DropZone::Picker::multiple);
        zone.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/v/a.mp4"))});
        // The enter event is sent by hand because dragAndDrop would go on to the drop and so end
        // the state being checked here.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &enter);
        QVERIFY(zone.isDragging());
        QCOMPARE(find<QLabel>(zone, "dropZoneTitle")->text(), QStringLiteral("파일을 놓으세요"));
        QVERIFY(!shown(zone, "dropZoneBrowse"));
        QDragLeaveEvent leave;
        QApplication::sendEvent(&zone, &leave);
        QVERIFY(!zone.isDragging());
        QCOMPARE(find<QLabel>(zone, "dropZoneTitle")->text(), QStringLiteral("파일을 여기에 드래그하거나"));
        QVERIFY(shown(zone, "dropZoneBrowse"));
    }

    // Each error keeps its own timer: the text goes three seconds after it came.
    void dropZoneErrorsLastThreeSeconds()
    {
        // The scripted answers must be in place before the click, since the click asks for one at
        // once. This answer holds no files, only an error text, which the drop zone puts after its
        // own wording.
        ScriptedDialogs dialogs;
        dialogs.picks.enqueue(PickResult{{}, QStringLiteral("portal unavailable")});
        DropZone zone(DropZone::Picker::multiple);
        zone.show();
        QElapsedTimer clock;
        // Started before the click, so the measured time includes the click itself and is never
        // shorter than the age of the error. The lower limit of 2900 ms leaves the three-second
        // timer a little room to fire early.
        clock.start();
        find<QPushButton>(zone, "dropZoneBrowse")->click();
        QCOMPARE(zone.errorText(), QStringLiteral("파일 선택 중 오류: portal unavailable"));
        QCOMPARE(dialogs.shown.size(), 1);
        // The scripted dialog records what the picker was asked for. Its message carries the name
        // filter, which must offer the same .opus type that a drop accepts.
        QVERIFY(dialogs.shown.at(0).message.contains(QLatin1String("*.opus")));
        // Waited for as it happens, then timed: neither early nor long after.
        QTRY_VERIFY_WITH_TIMEOUT(zone.errorText().isEmpty(), 4500);
        QVERIFY2(clock.elapsed() >= 2900 && clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }

    // Real files probed by the real FFprobe: a video, an audio file and a text file posing as
    // a video. Each row says what the probe found, in the order the list promises.
    void rowsShowWhatTheProbeFound()
    {
        // The order of these locals matters. The fixtures write under the environment's home, the
        // provider lives in the context, and the widget holds on to the provider. Locals are
        // destroyed in reverse, so the widget goes first and the environment last.
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.resize(360, 500);
        widget.show();
        // Adding is a task that probes the files, so the rows are read only after it has ended.
        // The names start with a, b and c, so the default order by name gives the same rows as the
        // order of the call.
        waitForTask(files.addFiles({media.videoWithAudio(QStringLiteral("a_video.mp4"), 2.0),
                                    media.audioOnly(QStringLiteral("b_audio.m4a"), 2.0),
                                    media.textAsMp4(QStringLiteral("c_text.mp4"))}));
        FileListModel &model = *widget.model();
        QCOMPARE(model.rowCount(), 3);
        const QStringList video = FileListItemDelegate::detailItems(model.item(0));
        QCOMPARE(video.size(), 5);
        QCOMPARE(video.at(0), QStringLiteral("320×240"));
        QCOMPARE(video.at(1), QStringLiteral("H264"));
        QCOMPARE(video.at(2), QStringLiteral("0:02"));
        // Only the unit is checked, because the exact size depends on how the encoder wrote the
        // clip.
        QVERIFY(video.at(3).endsWith(QLatin1String(" KB")));
        QCOMPARE(video.at(4), QStringLiteral("10.0 fps"));
        const QStringList audio = FileListItemDelegate::detailItems(model.item(1));
        QCOMPARE(audio.size(), 2);
        QCOMPARE(audio.at(0), QStringLiteral("0:02"));
        QVERIFY(model.item(2).error());
        // partRect gives an invalid rectangle for a part that the row does not have. Both calls
        // pass the same row rectangle, so the different answers come from the item: the good probe
        // has no re-analyse button, the failed one has.
        QVERIFY(
            !FileListItemDelegate::partRect(QRect(0, 0, 340, 72), FileListItemDelegate::Part::reanalyse, model.item(0))
                 .isValid());
        QVERIFY(
            FileListItemDelegate::partRect(QRect(0, 0, 340, 72), FileListItemDelegate::Part::reanalyse, model.item(2))
                .isValid());
        QCOMPARE(find<QLabel>(widget, "fileCount")->text(), QStringLiteral("3개 파일"));
        // Newly added files start out ticked, and that includes the one whose probe failed.
        QCOMPARE(find<QLabel>(widget, "selectedCount")->text(), QStringLiteral("3개 선택됨"));
        QVERIFY(shown(widget, "totalSize"));
        // Two clips of two seconds make 0:04. The unreadable file adds nothing to the sum.
        QCOMPARE(find<QLabel>(widget, "totalDuration")->text(), QStringLiteral("0:04"));
    }

    // Rows come first and pictures after: a video row gets the frame a tenth of the way in
    // once FFmpeg has made it (and paints it); the sound and the unreadable file keep their
    // icons and never start an FFmpeg.
    void videoRowsGetTheirPictureAfterTheRow()
    {
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        auto &thumbnails = context.providers().get<ThumbnailProvider>();
        FileListWidget widget(files);
        widget.model()->setThumbnails(&thumbnails);
        // The spy is attached before any file is added, so the announcement of the picture cannot
        // slip by unseen.
        QSignalSpy changed(widget.model(), &QAbstractItemModel::dataChanged);
        watchItemModels(widget);
        widget.resize(360, 500);
        widget.show();
        waitForTask(files.addFiles({media.videoWithAudio(QStringLiteral("a_video.mp4"), 2.0),
                                    media.audioOnly(QStringLiteral("b_audio.m4a"), 2.0),
                                    media.textAsMp4(QStringLiteral("c_text.mp4"))}));
        FileListModel &model = *widget.model();
        QCOMPARE(model.rowCount(), 3);
        QTRY_VERIFY(!model.index(0).data(FileListModel::thumbnailRole).toString().isEmpty());
        // The view was told, so it repainted the row.
        const auto toldPicture = [&changed] {
            for (const QList<QVariant> &signal : changed) {
                // The third argument of dataChanged is the list of changed roles. The picture role
                // must be named in it: an empty list, which in Qt means that all roles may have
                // changed, does not count here.
                if (signal.at(2).value<QList<int>>().contains(FileListModel::thumbnailRole))
                    return true;
            }
            return false;
        };
        QVERIFY(toldPicture());
        const QString picture = model.index(0).data(FileListModel::thumbnailRole).toString();
        // Loading the picture shows that the path leads to a real image. QPixmap has zero width
        // when the file is absent or cannot be read.
        QVERIFY(QPixmap(picture).width() > 0);
        // The expected value is an invalid QVariant, so a row without a picture returns nothing at
        // all. An empty string would fail the comparison.
        QCOMPARE(model.index(1).data(FileListModel::thumbnailRole), QVariant());
        QCOMPARE(model.index(2).data(FileListModel::thumbnailRole), QVariant());
        // Three rows but one run: neither the audio file nor the text file may reach the grabber.
        // With nothing pending, no later run is waiting either.
        QCOMPARE(thumbnails.grabber().runsStarted(), 1);
        QCOMPARE(thumbnails.pendingCount(), 0);
        // Painting the row with its picture is no crash and no second ask.
        widget.grab();
        QCOMPARE(thumbnails.grabber().runsStarted(), 1);
        // The file made again under its name: its old picture is not shown for it.
        const QString video = model.item(0).path();
        QVERIFY(QFile::remove(video));
        media.sizedClip(QStringLiteral("a_video.mp4"), 2.0, QStringLiteral("640x360"), 25);
        // The row has been neither added again nor re-analysed. The model must therefore notice
        // from the file itself that the known picture no longer belongs to it.
        QCOMPARE(model.index(0).data(FileListModel::thumbnailRole), QVariant());
        QTRY_VERIFY(!model.index(0).data(FileListModel::thumbnailRole).toString().isEmpty());
        QVERIFY(model.index(0).data(FileListModel::thumbnailRole).toString() != picture);
        // One run for the old file and one for the new. The many reads of the role while waiting
        // must not start more.
        QCOMPARE(thumbnails.grabber().runsStarted(), 2);
    }

    // A file deleted after it was listed: pressing its re-analyse button (a real click on the
    // row) turns the row into the probe's error, cut to its first line.
    void reanalysingADeletedFileShowsTheError()
    {
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.resize(360, 400);
        widget.show();
        // The click below needs real row geometry, so the window has to be on screen and laid out
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // A text file is used because a row has a re-analyse button only when its probe failed,
        // and the test needs that button to press.
        const QString broken = media.textAsMp4(QStringLiteral("broken.mp4"));
        waitForTask(files.addFiles({broken}));
        QVERIFY(QFile::remove(broken));
        QListView *view = widget.view();
        const QRect row = view->visualRect(widget.model()->index(0));
        const QRect button = FileListItemDelegate::partRect(row, FileListItemDelegate::Part::reanalyse,
                                                            widget.model()->item(0));
        // The click goes to the viewport because that is the widget in a list view that receives
        // the mouse. visualRect uses viewport coordinates too, so the centre of the button needs
        // no conversion.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_VERIFY(!files.files().at(0).isLoading());
        const FileItem item = widget.model()->item(0);
        // The row says the cause in words; FFprobe's words wait under it.
        QVERIFY(item.error()->startsWith(QStringLiteral("파일을 찾을 수 없습니다.")));
        // The full error only has to start with this sentence, but the row text must equal the
        // whole line. Anything FFprobe added on later lines must therefore stay out of the row.
        QCOMPARE(FileListItemDelegate::detailText(item),
                 QStringLiteral("파일을 찾을 수 없습니다. 옮겨졌거나 삭제되었는지 확인하세요."));
    }

    // While anything is probed the status line counts the loading files instead of totals.
    void loadingCountReplacesTheTotals()
    {
        GuiEnvironment env({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        MediaFixtures media(env.home());
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        // The task is kept and not waited for yet. Waiting here would run the probe to its end,
        // and the loading state checked below would be gone.
        auto adding = files.addFiles({media.videoWithAudio(QStringLiteral("one.mp4"), 1.0)});
        QTRY_COMPARE(files.loadingCount(), 1);
        QCOMPARE(find<QLabel>(widget, "loadingCount")->text(), QStringLiteral("1개 로딩 중..."));
        QVERIFY(shown(widget, "loadingSpinner"));
        QVERIFY(!shown(widget, "totalSize"));
        QVERIFY(!shown(widget, "totalDuration"));
        waitForTask(std::move(adding));
        QVERIFY(!shown(widget, "loadingCount"));
        QVERIFY(shown(widget, "totalSize"));
    }

    // A selection change or a finished probe announces its row alone; the view is not reset,
    // so neither the scroll position nor the other rows are touched.
    void aChangeRepaintsOnlyItsRow()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(50));
        FileListWidget widget(files);
        watchItemModels(widget);
        FileListModel &model = *widget.model();
        // Both spies are created after the widget, so signals from filling the model for the first
        // time are not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Row 7 is odd and so starts out unticked; this ticks it. The single signal must name row
        // 7 as both its first and its last row.
        files.toggleSelection(model.item(7).id());
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 7);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 7);
        // Selecting all flips every other row, one signal per run of changed rows.
        changed.clear();
        files.selectAll();
        QCOMPARE(reset.size(), 0);
        // Of the 25 odd rows, row 7 is already ticked, which leaves 24 to change. No two of them
        // are neighbours, so each is a run of its own and 24 signals stay within the limit.
        QVERIFY(changed.size() <= 25);
        // A different set of rows (a search) does lay the list out anew.
        files.setSearchQuery(QStringLiteral("clip_0001"));
        QCOMPARE(reset.size(), 1);
        // The text clip_0001 followed by one more digit matches clip_00010 to clip_00019, ten
        // rows. clip_00001 does not match, because its fourth digit is 0.
        QCOMPARE(model.rowCount(), 10);
    }

    void searchWithNoMatchKeepsTheTools()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(5));
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        auto *search = find<QLineEdit>(widget, "fileSearch");
        QTest::keyClicks(search, QStringLiteral("nothing like it"));
        // The query is read straight after the last key with no waiting, so the widget has to pass
        // typed text on at once.
        QCOMPARE(files.searchQuery(), QStringLiteral("nothing like it"));
        // The list gives way to the message, but toolbar and status line stay. Without the toolbar
        // the user could not reach the search field to undo the search.
        QVERIFY(shown(widget, "noSearchResult"));
        QVERIFY(!shown(widget, "fileListView"));
        QVERIFY(shown(widget, "fileListToolbar"));
        QVERIFY(shown(widget, "fileListStatus"));
        QCOMPARE(search->text(), QStringLiteral("nothing like it"));
        auto *clear = widget.findChild<QAction *>(QStringLiteral("clearSearch"));
        QVERIFY(clear->isVisible());
        clear->trigger();
        // Clearing must empty both the provider's query and the field. If only one were emptied,
        // the text shown and the rows shown would disagree.
        QCOMPARE(files.searchQuery(), QString());
        QCOMPARE(search->text(), QString());
        QVERIFY(!clear->isVisible());
        QVERIFY(shown(widget, "fileListView"));
    }

    void emptyListShowsOnlySelectAllAndSort()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        auto *selectAll = find<IconButton>(widget, "selectAllButton");
        QVERIFY(selectAll->isVisibleTo(&widget));
        QCOMPARE(selectAll->toolTip(), QStringLiteral("전체 선택"));
        QVERIFY(shown(widget, "sortButton"));
        for (const char *hidden :
             {"invertButton", "removeSelectedButton", "removeAllButton", "fileSearch", "fileListStatus"})
            QVERIFY2(!shown(widget, hidden), hidden);
        QVERIFY(shown(widget, "listDropZone"));
        // Clicking with no rows must do no harm. An empty list does not count as fully selected,
        // so the button must not switch to its deselect text.
        selectAll->click();
        QCOMPARE(selectAll->toolTip(), QStringLiteral("전체 선택"));
    }

    void toolbarFollowsTheSelection()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(4)); // rows 0 and 2 selected
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        auto *selectAll = find<IconButton>(widget, "selectAllButton");
        auto *removeSelected = find<IconButton>(widget, "removeSelectedButton");
        QCOMPARE(removeSelected->toolTip(), QStringLiteral("선택된 파일 제거 (2)"));
        QCOMPARE(selectAll->toolTip(), QStringLiteral("전체 선택"));
        // The same button works both ways. With 2 of 4 rows ticked it ticks the rest; with all 4
        // ticked the next click clears them, and the remove button disappears along with the
        // selection.
        selectAll->click();
        QVERIFY(files.isAllSelected());
        QCOMPARE(selectAll->toolTip(), QStringLiteral("전체 선택 해제"));
        QCOMPARE(removeSelected->accessibleName(), QStringLiteral("선택된 파일 제거 (4)"));
        selectAll->click();
        QCOMPARE(files.selectedCount(), 0);
        QVERIFY(!removeSelected->isVisibleTo(&widget));
        find<IconButton>(widget, "invertButton")->click();
        QCOMPARE(files.selectedCount(), 4);
        // Several files go only once the user says so.
        ScriptedDialogs dialogs;
        // The answers are used in order: the first click is declined and keeps all 4 files, the
        // second is confirmed and removes them. Both questions are recorded, so the second has
        // index 1.
        dialogs.confirmations << false << true;
        removeSelected->click();
        QCOMPARE(files.files().size(), 4);
        removeSelected->click();
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown.at(1).message, QStringLiteral("선택한 4개의 파일을 목록에서 제거하시겠습니까?"));
        QVERIFY(files.files().isEmpty());
    }

    void sortMenuListsEveryOrderAndChecksTheCurrent()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(3));
        FileListWidget widget(files);
        watchItemModels(widget);
        auto *menu = find<QMenu>(widget, "sortMenu");
        const QList<QAction *> actions = menu->actions();
        // Eight orders and three separators. Separators take up a place in the list, so index 7
        // below is size descending, not the eighth order.
        QCOMPARE(actions.size(), 11);
        QStringList texts;
        for (QAction *action : actions)
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts,
                 (QStringList{"이름 (오름차순)", "이름 (내림차순)", "-", "날짜 (오름차순)", "날짜 (내림차순)", "-",
                              "크기 (오름차순)", "크기 (내림차순)", "-", "길이 (오름차순)", "길이 (내림차순)"}));
        QVERIFY(actions.at(0)->isChecked());
        actions.at(7)->trigger();
        QCOMPARE(files.sortOption(), SortOption::sizeDesc);
        QVERIFY(actions.at(7)->isChecked());
        QVERIFY(!actions.at(0)->isChecked());
        // The three sizes are 1000, 1001 and 1002 bytes, so clip_00002 comes first when sorting
        // from the largest down.
        QCOMPARE(widget.model()->item(0).path(), QStringLiteral("/videos/clip_00002.mp4"));
    }

    void removeAllAsksFirst_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("declined") << false;
        QTest::newRow("confirmed") << true;
    }
    void removeAllAsksFirst()
    {
        QFETCH(bool, confirmed);
        ScriptedDialogs dialogs;
        // Queued before the click, because the question is asked and answered within it. Either
        // way the question appears once, and only the answer decides whether 0 or 3 files remain.
        dialogs.confirmations.enqueue(confirmed);
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(3));
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        find<IconButton>(widget, "removeAllButton")->click();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.at(0).title, QStringLiteral("모든 파일 제거"));
        QCOMPARE(dialogs.shown.at(0).message, QStringLiteral("3개의 파일을 목록에서 제거하시겠습니까?"));
        QCOMPARE(files.files().size(), confirmed ? 0 : 3);
    }

    void keyboardSelectsAndRemoves()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(4)); // rows 0 and 2 selected
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        // The list's keys are shortcuts, which a window acts on only while it is the active one.
        widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        QListView *view = widget.view();
        view->setFocus();
        // Row 1 starts out unticked, so Space takes the count from 2 to 3. The keys act on the
        // current row, which is why it is set before each key that concerns a single row.
        view->setCurrentIndex(widget.model()->index(1));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(files.selectedCount(), 3);
        // Delete takes the focused row alone, ticked or not, and asks nothing.
        ScriptedDialogs dialogs;
        view->setCurrentIndex(widget.model()->index(3)); // not ticked
        // Removing an unticked row shortens the list from 4 to 3 but leaves 3 ticked. Removing a
        // ticked row further down lowers both numbers to 2.
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(files.files().size(), 3);
        QCOMPARE(files.selectedCount(), 3);
        QVERIFY(dialogs.shown.isEmpty());
        view->setCurrentIndex(widget.model()->index(0)); // ticked
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(files.files().size(), 2);
        QCOMPARE(files.selectedCount(), 2);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(files.isAllSelected());
    }

    // Without the mouse: Delete takes the row under the cursor when nothing is ticked, and F5
    // probes a row whose probe failed (and only such a row) again.
    void keyboardReachesTheRowButtons()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        QList<FileItem> rows = syntheticFiles(3);
        // copyWith changes the tick and nothing else. With rows 0 and 2 cleared and row 1 built
        // unticked, no row is ticked, which the Delete step at the end needs.
        rows[0] = rows[0].copyWith({.isSelected = false});
        rows[2] = rows[2].copyWith({.isSelected = false});
        // This row has neither media info nor an error, and its path does not exist. Any error
        // found on it later must come from a new probe. The name still sorts between its
        // neighbours, so the row keeps index 1.
        rows[1] = FileItem(rows[1].id(), QStringLiteral("/videos/clip_00001_gone.mp4"), std::nullopt, false);
        FileListProviderTestAccess::setFiles(files, rows);
        FileListWidget widget(files);
        watchItemModels(widget);
        widget.show();
        // The list's keys are shortcuts, which a window acts on only while it is the active one.
        widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        QListView *view = widget.view();
        view->setFocus();

        view->setCurrentIndex(widget.model()->index(0));
        QTest::keyClick(view, Qt::Key_F5);
        QVERIFY(!files.files().at(0).isLoading() && !files.files().at(0).error()); // probed fine: nothing to do
        view->setCurrentIndex(widget.model()->index(1));
        const QString spoken = widget.model()->index(1).data(Qt::AccessibleTextRole).toString();
        // The row's button is painted, not a widget, so a screen reader cannot find it as a
        // control. The row's spoken text has to name the key instead.
        QVERIFY2(spoken.endsWith(QStringLiteral("F5 키로 다시 분석")), qPrintable(spoken));
        QVERIFY(!files.files().at(1).error());
        QTest::keyClick(view, Qt::Key_F5);
        // The probe ran again: the file is gone, so it now says why.
        QTRY_VERIFY(files.files().at(1).error().has_value());

        view->setCurrentIndex(widget.model()->index(2));
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(files.files().size(), 2);
        QCOMPARE(files.files().at(0).path(), QStringLiteral("/videos/clip_00000.mp4"));
        // Lets any probe still running come to its end before the widget and the context are
        // destroyed on leaving the test.
        QTRY_COMPARE(files.loadingCount(), 0);
    }

    // Ten thousand files: the rows are painted, not built, and showing them stays quick.
    void tenThousandRowsMakeNoWidgets()
    {
        GuiEnvironment env;
        AppContext context;
        auto &files = context.providers().get<FileListProvider>();
        FileListWidget widget(files);
        widget.resize(360, 600);
        widget.show();
        // Counted once the widget is shown but before it has rows, so the number covers the fixed
        // parts alone. A widget made for any row would raise the second count.
        const int before = static_cast<int>(widget.findChildren<QWidget *>().size());
        QElapsedTimer clock;
        clock.start();
        FileListProviderTestAccess::setFiles(files, syntheticFiles(10000));
        // Layout and painting are posted as events. Without running them here and again after the
        // scroll, the clock would measure the data change but not the drawing. The limit of 2000
        // ms also covers building the 10000 items.
        QCoreApplication::processEvents();
        widget.view()->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(widget.model()->rowCount(), 10000);
        QCOMPARE(static_cast<int>(widget.findChildren<QWidget *>().size()), before);
    }
};

QTEST_MAIN(TestFileListWidgets)
#include "tst_file_list_widgets.moc"
