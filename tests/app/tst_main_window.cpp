/*
 * Starts the application both inside the test process and as a separate program. The in-process
 * tests build an AppContext, hand it to the application root and change the theme through the
 * settings provider, then read the result from the Qt palettes. The start test runs the built
 * program in a throwaway home folder and judges it by how its process ends. initTestCase() runs
 * before the rest and redirects the settings, so it has to stay ahead of any code that opens a
 * store.
 */
#include "app/quorvel_app.h"
#include "app/windows_app.h"
#include "app/windows_main_window.h"
#include "base/support/wait_for_task.h"
#include "context/app_context.h"
#include "providers/settings_provider.h"
#include "widgets/common/theme.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

    static QProcessEnvironment isolatedEnvironment(const QTemporaryDir &home)
    {
        // Starts from the full system environment, because the child still needs entries such as
        // PATH; the inserts below then replace the ones that lead to user data.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("APPDATA"), home.filePath(QStringLiteral("appdata")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QUORVEL_BOX_DIR"), home.filePath(QStringLiteral("boxes")));
        // The one-window socket lives here (a private folder): a window the user has open
        // must not take this start's place.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return env;
    }

    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        // The settings store must never read or write the real user's preferences.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // QSettings::setPath() has no effect on QSettings objects that already exist, so this must
        // run before the first AppContext is built.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }

    void rootShowsTitledWindowWithThemeBackgrounds()
    {
        AppContext context;
        QuorvelApp root(*qApp, context);
        auto &settings = context.providers().get<SettingsProvider>();
        // Light is set explicitly before the window shows, so the first palette check doesn't
        // depend on the default mode or the desktop's theme.
        waitForTask(settings.setThemeMode(ThemeMode::light));
        root.show();
        QVERIFY(root.mainWindow());
        QCOMPARE(root.mainWindow()->windowTitle(), QStringLiteral("Quorvel Pro"));
        QVERIFY(QTest::qWaitForWindowExposed(root.mainWindow()));
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), theme::kLightPageBackground);

        // A theme change in the settings store applies to the open window at once.
        waitForTask(settings.setThemeMode(ThemeMode::dark));
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), theme::kDarkPageBackground);
        // The application palette must be right as soon as the task ends, while the window's own
        // palette is given time to follow.
        QTRY_COMPARE(root.mainWindow()->palette().color(QPalette::Window).rgba(), theme::kDarkPageBackground);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight).rgba(), theme::kAccentBlue);
    }

    void systemModeFollowsTheSystemPalette()
    {
        QPalette darkSystem;
        darkSystem.setColor(QPalette::Window, QColor(30, 30, 30));
        QPalette lightSystem;
        lightSystem.setColor(QPalette::Window, QColor(240, 240, 240));
        QVERIFY(theme::isDark(ThemeMode::system, darkSystem));
        QVERIFY(!theme::isDark(ThemeMode::system, lightSystem));
        // An explicit mode wins over the system palette, here dark over a light one and light over
        // a dark one.
        QVERIFY(theme::isDark(ThemeMode::dark, lightSystem));
        QVERIFY(!theme::isDark(ThemeMode::light, darkSystem));
    }

    void supportedLocales()
    {
        const auto &locales = WindowsApp::supportedLocales();
        QCOMPARE(locales.size(), 41u);
        QCOMPARE(locales.front().language(), QLocale::English);
        // Indexes count from zero: with 41 entries, 39 is the last but one and back() is entry 40.
        QCOMPARE(locales[18].language(), QLocale::Korean);
        QCOMPARE(locales[39].language(), QLocale::Chinese);
        QCOMPARE(locales.back().script(), QLocale::TraditionalChineseScript);
    }

    void programStartsAndQuits_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << QStringLiteral("offscreen");
        QTest::newRow("real X server") << QStringLiteral("xcb");
    }

    void programStartsAndQuits()
    {
        QFETCH(QString, platform);
        QTemporaryDir home;
        QProcessEnvironment env = isolatedEnvironment(home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QString program = QStringLiteral(QUORVEL_GUI_PATH);
        QStringList args{QStringLiteral("--exit-after"), QStringLiteral("1500")};
        if (platform == QLatin1String("xcb")) {
            const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
            if (xvfbRun.isEmpty())
                QSKIP("xvfb-run is not installed");
            // Prepending twice turns the arguments into --auto-servernum, the program,
            // --exit-after, 1500, which xvfb-run reads as its own option followed by the command
            // to run.
            args.prepend(program);
            args.prepend(QStringLiteral("--auto-servernum"));
            program = xvfbRun;
        }
        QProcess gui;
        gui.setProcessEnvironment(env);
        gui.start(program, args);
        QVERIFY(gui.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
        QVERIFY2(gui.exitCode() == 0, gui.readAllStandardError().constData());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
