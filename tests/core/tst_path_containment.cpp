/*
 * Checks platform::isPathInside against a table of root, path and answer. The rows fix a strict
 * rule: a path is inside only when it lies below the root by whole folder names after dot-dot
 * parts are resolved. The root itself and empty arguments are not inside.
 */
#include "base/platform/path_containment.h"

#include <QDir>
#include <QTest>

// The one containment rule behind archive extraction and plugin removal.
class TestPathContainment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inside_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("child") << "/data/tools"
                               << "/data/tools/ffmpeg" << true;
        QTest::newRow("deep child") << "/data/tools"
                                    << "/data/tools/a/b/c" << true;
        QTest::newRow("root itself") << "/data/tools"
                                     << "/data/tools" << false;
        QTest::newRow("root with slash") << "/data/tools/"
                                         << "/data/tools/" << false;
        // The text begins with the root, but '-' follows where a separator must stand; a bare
        // prefix comparison would accept it.
        QTest::newRow("prefix sibling") << "/data/tools"
                                        << "/data/tools-evil/x" << false;
        QTest::newRow("dot-dot out") << "/data/tools"
                                     << "/data/tools/../etc/passwd" << false;
        // Resolves to /data/tools/b, still below the root, so a dot-dot part alone is no reason to
        // refuse. The row above resolves to /data/etc/passwd and is outside.
        QTest::newRow("dot-dot back in") << "/data/tools"
                                         << "/data/tools/a/../b" << true;
        QTest::newRow("parent") << "/data/tools"
                                << "/data" << false;
        // This root already ends in its separator; adding another before comparing would give "//"
        // and lose /etc.
        QTest::newRow("filesystem root") << "/"
                                         << "/etc" << true;
        QTest::newRow("relative inside") << "tools"
                                         << "tools/x" << true;
        QTest::newRow("relative outside") << "tools"
                                          << "other/x" << false;
        QTest::newRow("empty root") << ""
                                    << "/x" << false;
        QTest::newRow("empty path") << "/x"
                                    << "" << false;
#ifndef Q_OS_WIN
        QTest::newRow("case differs on a case-sensitive system") << "/data/Tools"
                                                                 << "/data/tools/x" << false;
#endif
    }

    void inside()
    {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QCOMPARE(platform::isPathInside(root, path), inside);
    }
};

QTEST_GUILESS_MAIN(TestPathContainment)
#include "tst_path_containment.moc"
