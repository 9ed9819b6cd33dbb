#include "base/platform/output_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The names outputs get: claimed on disk by a conversion, or only handed out for a command
// that runs later. Both must pick the same name for the same folder.
class TestOutputNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handedOutNamesAreTheOnesAConversionWouldClaim_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("claimed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList{} << QStringList{} << "clip.mp4";
        QTest::newRow("a file has the name") << QStringList{"clip.mp4"} << QStringList{} << "clip_2.mp4";
        QTest::newRow("handed out before") << QStringList{} << QStringList{"clip.mp4"} << "clip_2.mp4";
        QTest::newRow("both") << QStringList{"clip.mp4"} << QStringList{"clip_2.mp4"} << "clip_3.mp4";
        QTest::newRow("a folder has the name") << QStringList{"clip.mp4/"} << QStringList{} << "clip_2.mp4";
    }

    void handedOutNamesAreTheOnesAConversionWouldClaim()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, claimed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString &name : existing) {
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
                continue;
            }
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QSet<QString> taken;
        for (const QString &name : claimed)
            taken.insert(dir.filePath(name));
        const QString wanted = dir.filePath(QStringLiteral("clip.mp4"));
        const QString handedOut = unclaimedOutputPath(wanted, taken);
        QCOMPARE(handedOut, dir.filePath(expected));
        QVERIFY(!QFile::exists(handedOut)); // nothing created

        // A conversion facing the same folder, the names handed out now being files, claims
        // the same name.
        for (const QString &name : claimed) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(reserveOutputPath(wanted), handedOut);
    }
};

QTEST_GUILESS_MAIN(TestOutputNames)
#include "tst_output_names.moc"
