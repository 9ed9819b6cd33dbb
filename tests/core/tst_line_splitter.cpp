/*
 * Feeds byte chunks to a LineSplitter and compares the decoded lines with an expected list. A
 * table row is one byte string, cut at '|' and passed piece by piece to a single splitter, so what
 * it remembers between feeds is tested too. A separate test checks that bad bytes mark only the
 * line they stand in.
 */
#include "engine/process/line_splitter.h"

#include <QTest>

// Chunks are given joined by '|', so a test can put a boundary anywhere, even between
// "\r" and "\n" or inside a multi-byte character.
class TestLineSplitter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsAcrossChunks_data()
    {
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("crlf, lone cr, no final terminator") << QByteArray("a\r\nb\rc") << QStringList{"a", "b", "c"};
        QTest::newRow("one byte per chunk") << QByteArray("a|\r|\n|b|\r|c") << QStringList{"a", "b", "c"};
        QTest::newRow("cr at chunk end, lf in next chunk") << QByteArray("a\r|\nb\n") << QStringList{"a", "b"};
        QTest::newRow("cr at chunk end, text in next chunk") << QByteArray("a\r|b") << QStringList{"a", "b"};
        // Three terminators, "\n", "\r\n" and a last "\r", each end an empty line; the pair counts
        // once.
        QTest::newRow("empty lines are kept") << QByteArray("\n\r\n\r") << QStringList{"", "", ""};
        QTest::newRow("cr cr lf") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("trailing terminator adds no empty line") << QByteArray("x\n") << QStringList{"x"};
        QTest::newRow("nothing") << QByteArray("") << QStringList{};
        // The first character is ED 95 9C and the cut falls after 95, so decoding each chunk by
        // itself would damage it.
        QTest::newRow("korean split inside a character")
            << QByteArray("\xED\x95|\x9C\xEA\xB8\x80\n") << QStringList{QString::fromUtf8("한글")};
        QTest::newRow("ffmpeg status redraws")
            << QByteArray("frame=  1 fps=0.0\rframe=  2 fps=0.0\r|frame=  3 fps=0.0\n")
            << QStringList{"frame=  1 fps=0.0", "frame=  2 fps=0.0", "frame=  3 fps=0.0"};
    }

    void splitsAcrossChunks()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(QStringList, lines);
        LineSplitter splitter;
        QStringList got;
        for (const QByteArray &chunk : chunks.split('|')) {
            for (const auto &line : splitter.feed(chunk)) {
                QVERIFY(!line.malformed);
                got << line.text;
            }
        }
        // Only text still waiting for a terminator comes out here: "c" in the first row, nothing
        // for "x\n".
        if (auto last = splitter.finish())
            got << last->text;
        QCOMPARE(got, lines);
    }

    void malformedUtf8IsFlaggedPerLine()
    {
        LineSplitter splitter;
        // FF and FE never occur in valid UTF-8, so the middle line is flagged but still delivered
        // with its readable start.
        const auto lines = splitter.feed(QByteArray("ok\nbad \xFF\xFE here\nfine\n"));
        QCOMPARE(lines.size(), 3u);
        QVERIFY(!lines[0].malformed);
        QVERIFY(lines[1].malformed);
        QVERIFY(lines[1].text.startsWith(QStringLiteral("bad ")));
        QVERIFY(!lines[2].malformed);
        QCOMPARE(lines[2].text, QStringLiteral("fine"));
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_line_splitter.moc"
