/*
 * Works the settings page and its tool panel through their widgets, then compares the provider's
 * values with the text on screen. Page tests bring the store into a known state through its
 * setters and build the page afterwards; ScriptedDialogs answers the pickers from a list of
 * prepared picks and records the dialogs shown. Panel tests steer the search and the download
 * through the environment, which has to be ready before the context and panel use it. Many effects
 * of a click arrive later, so they are polled with the QTRY macros rather than compared at once.
 */
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "fake_ffmpeg_archive.h"
#include "gui_environment.h"
#include "loopback_http_server.h"
#include "models/enum_attributes.h"
#include "pages/settings_page.h"
#include "providers/settings_provider.h"
#include "providers/tool_install_provider.h"
#include "scripted_dialogs.h"
#include "widget_actions.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/settings/dependency_settings_panel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTest>

// The settings page shows the store and changes it only through its setters; the tool panel
// finds, installs and explains.
using widgetactions::find;

// Holds no members: each test makes its own environment and context, so stored settings do not
// pass from one to the next.
class TestSettingsPage : public QObject
{
    Q_OBJECT

    static SettingsRow *rowTitled(QWidget &root, const QString &title)
    {
        // Matches the title the user reads, not an object name, and returns the first hit.
        // Rewording a title therefore ends the program at qFatal below, and two rows with one
        // title could not be told apart.
        for (SettingsRow *row : root.findChildren<SettingsRow *>()) {
            if (row->title() == title)
                return row;
        }
        qFatal("no row %s", qPrintable(title));
    }

private Q_SLOTS:
    void unknownLocaleIsShownAsItsCode()
    {
        GuiEnvironment env;
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        // The page has no name for this language, so the code itself must appear instead of an
        // empty subtitle.
        waitForTask(settings.setLocale(QStringLiteral("de")));
        SettingsPage page(context);
        QCOMPARE(rowTitled(page, QStringLiteral("언어"))->subtitle(), QStringLiteral("de"));
        // Changed while the page is open: the subtitle has to follow without the page being
        // rebuilt.
        waitForTask(settings.setLocale(QStringLiteral("ja")));
        QCOMPARE(rowTitled(page, QStringLiteral("언어"))->subtitle(), QStringLiteral("日本語"));
    }

    void outputFolderRowOffersClearOnlyWithAFolder()
    {
        GuiEnvironment env;
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        // Sets the starting point explicitly, so the checks below do not rest on the default.
        waitForTask(settings.setDefaultOutputDirectory(std::nullopt));
        ScriptedDialogs dialogs;
        SettingsPage page(context);
        auto *subtitle = find<QLabel>(page, "outputFolderSubtitle");
        auto *clear = find<IconButton>(page, "clearOutputFolderButton");
        QCOMPARE(subtitle->text(), QStringLiteral("원본 파일과 같은 위치"));
        // The page is never shown in this test, so visibility is asked relative to it.
        QVERIFY(!clear->isVisibleTo(&page));

        // The first part holds the chosen paths, the second an error text; here one folder and no
        // error.
        dialogs.picks.enqueue(PickResult{{QStringLiteral("/srv/영상")}, std::nullopt});
        find<IconButton>(page, "chooseOutputFolderButton")->click();
        QTRY_COMPARE(settings.defaultOutputDirectory(), std::optional<QString>(QStringLiteral("/srv/영상")));
        QCOMPARE(subtitle->text(), QStringLiteral("/srv/영상"));
        QVERIFY(clear->isVisibleTo(&page));

        // The only prepared pick is used up, and a picker without one answers as if the user had
        // cancelled.
        find<IconButton>(page, "chooseOutputFolderButton")->click(); // cancelled: nothing changes
        QCOMPARE(settings.defaultOutputDirectory(), std::optional<QString>(QStringLiteral("/srv/영상")));

        clear->click();
        // Clearing stores "no folder" rather than an empty path, and the button then hides itself
        // again.
        QTRY_COMPARE(settings.defaultOutputDirectory(), std::nullopt);
        QVERIFY(!clear->isVisibleTo(&page));
    }

    void pickerFailureIsExplainedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << "chooseOutputFolderButton"
                                << "폴더 선택 실패"
                                << "폴더를 선택하는 중 오류가 발생했습니다.\nportal gone";
        QTest::newRow("file") << "chooseFFmpegFileButton"
                              << "파일 선택 실패"
                              << "파일을 선택하는 중 오류가 발생했습니다.\nportal gone";
    }

    // Runs once for the folder picker and once for the file picker, whose wording differs while
    // the handling is the same.
    void pickerFailureIsExplainedAndChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, message);
        GuiEnvironment env;
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        ScriptedDialogs dialogs;
        SettingsPage page(context);
        page.show();
        // No path together with an error text marks a failure, as opposed to a cancel, which must
        // stay silent.
        dialogs.picks.enqueue(PickResult{{}, QStringLiteral("portal gone")});
        find<IconButton>(page, button.toLatin1().constData())->click();
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(dialogs.shown.last().title, title);
        QCOMPARE(dialogs.shown.last().message, message);
        // Both settings are checked whichever button was pressed, so a failed pick cannot leak
        // into the other one either.
        QCOMPARE(settings.defaultOutputDirectory(), std::nullopt);
        QCOMPARE(settings.customFFmpegPath(), std::nullopt);
    }

    void slidersStoreTheirValueWithinRange()
    {
        GuiEnvironment env;
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        SettingsPage page(context);
        auto *crf = find<QSlider>(page, "crfSlider");
        // Zero is a real value here and must be stored as such, not taken for "not set".
        crf->setValue(0);
        QTRY_COMPARE(settings.defaultCrf(), 0);
        QCOMPARE(rowTitled(page, QStringLiteral("기본 CRF 값"))->subtitle(), QStringLiteral("0 (낮을수록 고품질)"));
        auto *concurrency = find<QSlider>(page, "concurrencySlider");
        // One above the maximum: QSlider clamps 9 to 8 before it reports the change, so the store
        // receives 8 as well.
        concurrency->setValue(9);
        QCOMPARE(concurrency->value(), 8);
        QTRY_COMPARE(settings.maxConcurrentTasks(), 8);
        QCOMPARE(rowTitled(page, QStringLiteral("최대 동시 작업 수"))->subtitle(), QStringLiteral("8개"));
    }

    void gpuSwitchHidesThePreferredAccelerator()
    {
        GuiEnvironment env;
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        // The switch must start on, because the click below toggles it.
        waitForTask(settings.setUseGpuAccel(true));
        waitForTask(settings.setPreferredHwAccel(HardwareAccel::qsv));
        SettingsPage page(context);
        SettingsRow *row = rowTitled(page, QStringLiteral("선호 하드웨어 가속"));
        QVERIFY(row->isVisibleTo(&page));
        QCOMPARE(row->subtitle(), QStringLiteral("Intel Quick Sync"));
        find<ToggleSwitch>(page, "gpuSwitch")->click();
        QTRY_VERIFY(!settings.useGpuAccel());
        // Uses the row found before the click: it is hidden in place, not removed and built again.
        QVERIFY(!row->isVisibleTo(&page));
        QCOMPARE(settings.preferredHwAccel(), HardwareAccel::qsv); // kept
    }

    // Only this system's accelerators are choices: another system's are neither listed nor
    // reached with the keyboard.
    void onlyThisSystemsAcceleratorsAreOffered()
    {
        GuiEnvironment env;
        AppContext context;
        auto &settings = context.providers().get<SettingsProvider>();
        waitForTask(settings.setUseGpuAccel(true));
        waitForTask(settings.setPreferredHwAccel(HardwareAccel::none));
        SettingsPage page(context);
        page.show();
        auto *combo = find<QComboBox>(page, "hwAccelPopup");
        // The hidden state of a row belongs to QListView, so the test needs the combo box to use
        // one.
        auto *list = qobject_cast<QListView *>(combo->view());
        QVERIFY(list);
        const QList<HardwareAccel> offered = quorvel::platformAccelerators();
        // Ties the test to a system where VAAPI is among the choices.
        QVERIFY(offered.contains(HardwareAccel::vaapi));
        QList<HardwareAccel> reached;
        for (const HardwareAccel accel : enumValues<HardwareAccel>()) {
            // "none" can be chosen on any system, whether or not the platform list names it.
            const bool choice = accel == HardwareAccel::none || offered.contains(accel);
            // The popup has a row for each value, in enum order, and hides those that do not
            // apply. Index and row must stay equal, or the wrong accelerators would be hidden.
            QCOMPARE(list->isRowHidden(enumIndex(accel)), !choice);
        }
        combo->setFocus();
        // Presses Down as often as there are values, enough to walk from "none" to the last
        // choice; further presses simply stay there.
        for (std::size_t step = 0; step < enumCount<HardwareAccel>(); ++step) {
            QTest::keyClick(combo, Qt::Key_Down);
            // Turns the row back into a value, relying on the same equal order.
            reached << static_cast<HardwareAccel>(combo->currentIndex());
        }
        QVERIFY2(!reached.contains(HardwareAccel::videotoolbox) && !reached.contains(HardwareAccel::amf),
                 qPrintable(QString::number(reached.size())));
        QVERIFY(reached.contains(HardwareAccel::vaapi));
    }

    void ffmpegLicenceIsShown()
    {
        // Names ffmpeg so that the page finds one; the next test leaves it out and gets an alert
        // instead of a text.
        GuiEnvironment env({QStringLiteral("ffmpeg")});
        AppContext context;
        ScriptedDialogs dialogs;
        SettingsPage page(context);
        find<IconButton>(page, "ffmpegLicenceButton")->click();
        QTRY_COMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().kind, QStringLiteral("text"));
        // The phrase occurs in the names of both the GPL and the LGPL, so a build under either
        // passes. The message on failure is cut to 200 characters to keep the log readable.
        QVERIFY2(dialogs.shown.first().message.contains(QLatin1String("General Public License")),
                 qPrintable(dialogs.shown.first().message.left(200)));
    }

    void licenceWithoutFFmpegSaysSo()
    {
        GuiEnvironment env;
        AppContext context;
        ScriptedDialogs dialogs;
        SettingsPage page(context);
        find<IconButton>(page, "ffmpegLicenceButton")->click();
        QTRY_COMPARE(dialogs.shown.size(), 1);
        // The kind separates this explanation from the licence text, which is shown through the
        // same button.
        QCOMPARE(dialogs.shown.first().kind, QStringLiteral("alert"));
        QVERIFY2(dialogs.shown.first().message.contains(QStringLiteral("FFmpeg를 찾을 수 없어")),
                 qPrintable(dialogs.shown.first().message));
    }

    // FFmpeg found, FFprobe not: each row says so and offers the right button.
    void toolRowsShowWhatWasFound()
    {
        GuiEnvironment env;
        // An empty file is enough: the panel is expected to list the tool by its path, and the
        // test never needs it to run.
        QFile fake(env.bin() + QStringLiteral("/ffmpeg"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.close();
        // Without the execute bit the file would not count as a program. This has to be done
        // before the panel looks.
        fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
        AppContext context;
        DependencySettingsPanel panel(context.providers().get<ToolInstallProvider>());
        panel.show();
        // The search runs in the background and the value is empty until it ends, so the labels
        // mean nothing before this.
        QTRY_VERIFY(panel.availability().has_value());
        QCOMPARE(find<QLabel>(panel, "ffmpegPath")->toolTip(), fake.fileName());
        // The button's text follows what was found: reinstall for a tool that is there, download
        // for one that is not.
        QCOMPARE(find<QPushButton>(panel, "ffmpegButton")->text(), QStringLiteral("재설치"));
        QVERIFY(!find<QLabel>(panel, "ffmpegMissing")->isVisibleTo(&panel));
        QCOMPARE(find<QLabel>(panel, "ffprobePath")->toolTip(), QStringLiteral("설치되지 않음"));
        QVERIFY(find<QLabel>(panel, "ffprobeMissing")->isVisibleTo(&panel));
        QCOMPARE(find<QPushButton>(panel, "ffprobeButton")->text(), QStringLiteral("다운로드"));
    }

    // While a download runs both buttons wait; a failure is explained and the panel is idle
    // again with what it found before.
    void busyThenFailure()
    {
        GuiEnvironment env;
        QTcpServer stalling; // accepts and never answers
        // No port is given, so the system picks a free one; that is why the address below asks the
        // server for it.
        QVERIFY(stalling.listen(QHostAddress::LocalHost));
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL",
                QStringLiteral("http://127.0.0.1:%1/ffmpeg.tar.xz").arg(stalling.serverPort()).toUtf8());
        // Gives up after two seconds without data, so the test need not sit through a longer wait.
        qputenv("QUORVEL_DOWNLOAD_STALL_SECONDS", "2");
        ScriptedDialogs dialogs;
        AppContext context;
        DependencySettingsPanel panel(context.providers().get<ToolInstallProvider>());
        panel.show();
        QTRY_VERIFY(panel.availability().has_value());
        find<QPushButton>(panel, "ffmpegButton")->click();
        // The panel must be busy as soon as click() returns, which leaves no moment for a second
        // click to start another download.
        QVERIFY(panel.isBusy());
        QCOMPARE(find<QLabel>(panel, "dependencyBusyMessage")->text(),
                 QStringLiteral("FFmpeg 다운로드 중... (약 80MB)"));
        QVERIFY(!find<QPushButton>(panel, "ffmpegButton")->isEnabled());
        QVERIFY(!find<QPushButton>(panel, "ffprobeButton")->isEnabled());
        // Far longer than the two seconds the stall takes, so a slow machine does not fail the
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isBusy(), 30000);
        qunsetenv("QUORVEL_FFMPEG_ARCHIVE_URL");
        qunsetenv("QUORVEL_DOWNLOAD_STALL_SECONDS");
        // Compares the whole list, so a second dialog for the same failure would be noticed.
        QCOMPARE(dialogs.titles(), QStringList{QStringLiteral("FFmpeg 다운로드 실패")});
        // The cause in words first, curl's own under it; no class name.
        QVERIFY2(dialogs.shown.first().message.startsWith(QStringLiteral(
                     "설치 실패: 내려받지 못했습니다. 인터넷 연결과 주소를 확인한 뒤 다시 시도하세요.\n")),
                 qPrintable(dialogs.shown.first().message));
        QVERIFY(find<QPushButton>(panel, "ffmpegButton")->isEnabled());
        // Nothing was found before the attempt, so the button must offer the download again and
        // not a reinstall.
        QCOMPARE(find<QPushButton>(panel, "ffmpegButton")->text(), QStringLiteral("다운로드"));
    }

    void successfulInstallIsFoundAndAnnounced()
    {
        GuiEnvironment env;
        LoopbackHttpServer server;
        const QString archive = makeFakeFFmpegArchive(env.home(QStringLiteral("pack")));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        server.serve(QStringLiteral("/ffmpeg.tar.xz"), file.readAll());
        qputenv("QUORVEL_FFMPEG_ARCHIVE_URL", server.url(QStringLiteral("/ffmpeg.tar.xz")).toString().toUtf8());
        AppContext context;
        DependencySettingsPanel panel(context.providers().get<ToolInstallProvider>());
        panel.show();
        // Shortens the pause the panel makes around an install, which would only slow the test
        // down.
        panel.setSettleDelay(std::chrono::milliseconds{50});
        // Has to be listening before the click, or the signal could be missed.
        QSignalSpy installed(&panel, &DependencySettingsPanel::installed);
        QTRY_VERIFY(panel.availability().has_value());
        find<QPushButton>(panel, "ffmpegButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(installed.count(), 1, 30000);
        // The signal may arrive while the panel is still finishing, so the idle state is awaited
        // on its own.
        QTRY_VERIFY(!panel.isBusy());
        qunsetenv("QUORVEL_FFMPEG_ARCHIVE_URL");
        QCOMPARE(find<QPushButton>(panel, "ffmpegButton")->text(), QStringLiteral("재설치"));
        // Only the FFmpeg button was pressed, yet FFprobe is there too: one archive brings both
        // tools, and both rows must be searched again.
        QCOMPARE(find<QPushButton>(panel, "ffprobeButton")->text(), QStringLiteral("재설치"));
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
