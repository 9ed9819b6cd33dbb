/*
 * Checks that formatDuration turns a signed microsecond count into hours, minutes, seconds and six
 * decimals, one exact text per table row.
 */
#include "base/support/duration_format.h"

#include <QTest>

using namespace std::chrono;

class TestDurationFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00.000000";
        QTest::newRow("default time limit") << qint64(600'000'000) << "0:10:00.000000";
        QTest::newRow("probe limit") << qint64(120'000'000) << "0:02:00.000000";
        QTest::newRow("ten seconds") << qint64(10'000'000) << "0:00:10.000000";
        QTest::newRow("microseconds") << qint64(1'234'567) << "0:00:01.234567";
        // 100 hours plus one microsecond: the hours grow to three digits instead of rolling into
        // days, and the 1 lands in the last decimal. The LL keeps the product in 64 bits.
        QTest::newRow("hours are not padded or wrapped") << qint64(100LL * 3600 * 1'000'000 + 1) << "100:00:00.000001";
        QTest::newRow("negative") << qint64(-1'500'000) << "-0:00:01.500000";
    }

    void formats()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(formatDuration(microseconds(micros)), text);
    }
};

QTEST_GUILESS_MAIN(TestDurationFormat)
#include "tst_duration_format.moc"
