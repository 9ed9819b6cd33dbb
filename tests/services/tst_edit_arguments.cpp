/*
 * Checks the exact argument lists and text that the editargs functions build, without starting
 * FFmpeg. Every test but the merge one is a pair of slots: the _data slot fills a table, and Qt
 * Test runs the slot of the same name once per row, fetching columns by name. Lists are compared
 * whole, so a moved option fails just like a changed value. The tests share nothing but two
 * constant paths and one helper, so they do not depend on their order.
 */
#include "services/edit_arguments.h"

#include <QTest>

#include <chrono>

// Qt Test stores row values in QVariant-like form, so an enum used as a column type has to be
// known to the meta-type system. The macro belongs at global scope, ahead of the first addColumn
// or QFETCH that names the type.
Q_DECLARE_METATYPE(TrimMode)
Q_DECLARE_METATYPE(RotateAngle)
Q_DECLARE_METATYPE(FlipDirection)

using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {
// The two paths are only compared as text; no file is created for them here.
const QString kIn = QStringLiteral("/in/a.mov");
const QString kOut = QStringLiteral("/out/b.mp4");

// The arguments between the input and the output of a single-input edit, split at spaces.
QStringList withInput(const QString &middle)
{
    // Splitting at each space makes "-vf scale=640:480 -c:a copy" four arguments. A filter text
    // handed to this helper must therefore hold no space of its own, and an empty middle would add
    // one empty argument.
    return QStringList{"-y", "-hide_banner", "-i", kIn} + middle.split(QLatin1Char(' ')) + QStringList{kOut};
}
} // namespace

class TestEditArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timestamps_data()
    {
        // Column names and types have to match the QFETCH calls of the test slot. The streamed
        // values must have exactly the column's type, hence the qint64 casts on literals that
        // would otherwise be int; a plain string literal is accepted for a QString column.
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00.000";
        QTest::newRow("minute and a quarter") << qint64(65'250'000) << "00:01:05.250";
        QTest::newRow("below a millisecond") << qint64(999) << "00:00:00.000";
        // 1,999,999 microseconds is 1.999999 s. Rounding to three decimals would show
        // 00:00:02.000, a moment after the one asked for.
        QTest::newRow("fraction dropped, not rounded") << qint64(1'999'999) << "00:00:01.999";
        // Cutting instead of rounding also means that no carry can run through the seconds and
        // minutes into the hour.
        QTest::newRow("last moment of an hour") << qint64(3'599'999'999) << "00:59:59.999";
        // 100 hours and 61 seconds are 360,061 s, which gives 100:01:01 plus the half second. The
        // hour field grows to three digits instead of wrapping, and 100LL keeps the product in 64
        // bits, where 32 would overflow.
        QTest::newRow("more than 99 hours") << qint64((100LL * 3600 + 61) * 1'000'000 + 500'000) << "100:01:01.500";
    }

    void timestamps()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(editargs::formatTimestamp(microseconds{micros}), text);
    }

    void trim_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<TrimMode>("mode");
        QTest::addColumn<QStringList>("expected");

        // A stream copy can start with packets stamped before zero; make_zero shifts all
        // timestamps so that the output begins at 0.
        const QStringList lossless{"-c", "copy", "-avoid_negative_ts", "make_zero"};
        // A precise cut decodes and encodes again, so both codecs are named instead of copied.
        const QStringList precise{"-c:v", "libx264", "-crf", "18", "-c:a", "aac"};
        // Puts -ss ahead of -i and -to behind it, with the mode's options last before the output.
        // The rows thus differ only in the two times and the mode.
        const auto args = [](const QString &s, const QString &d, const QStringList &mode) {
            return QStringList{"-y", "-hide_banner", "-ss", s, "-i", kIn, "-to", d} + mode + QStringList{kOut};
        };

        // -to comes after the input, so it counts from the seek point: it is a length.
        QTest::newRow("lossless 10s to 65.25s") << qint64(10'000'000) << qint64(65'250'000) << TrimMode::lossless
                                                << args("00:00:10.000", "00:00:55.250", lossless);
        // 65.25 s less the 10 s start is 55.25 s, the same length as in the lossless row; the mode
        // changes the codec options and not the times.
        QTest::newRow("precise 10s to 65.25s") << qint64(10'000'000) << qint64(65'250'000) << TrimMode::precise
                                               << args("00:00:10.000", "00:00:55.250", precise);
        // The length is taken from the exact times, then cut to milliseconds: 0.9996 s, not
        // 2.000 - 1.000.
        QTest::newRow("sub-millisecond times") << qint64(1'000'900) << qint64(2'000'500) << TrimMode::lossless
                                               << args("00:00:01.000", "00:00:00.999", lossless);
        // 360,000,000,000 microseconds are exactly 100 hours. A start of zero still yields an
        // explicit -ss of 00:00:00.000.
        QTest::newRow("from the start, past 99 hours") << qint64(0) << qint64(360'000'000'000) << TrimMode::precise
                                                       << args("00:00:00.000", "100:00:00.000", precise);
    }

    void trim()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(TrimMode, mode);
        QFETCH(QStringList, expected);
        QCOMPARE(editargs::trim(kIn, kOut, microseconds{start}, microseconds{end}, mode), expected);
    }

    void concatList_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain, joined without a final line break")
            << QStringList{"/x/a.mp4", "/x/b.mp4"} << "file '/x/a.mp4'\nfile '/x/b.mp4'";
        // Nothing can be escaped inside single quotes, so a quote in the name closes the quoted
        // part, follows as \' and opens a new one: the one character becomes the four characters
        // '\''.
        QTest::newRow("single quote") << QStringList{"/x/it's.mp4"} << "file '/x/it'\\''s.mp4'";
        QTest::newRow("two quotes and a space")
            << QStringList{"/x/'a' b.mp4", "/y/c.mp4"} << "file '/x/'\\''a'\\'' b.mp4'\nfile '/y/c.mp4'";
        // Backslashes are literal inside the quotes. Doubling them, as one would outside quotes,
        // would change the path.
        QTest::newRow("windows path keeps its backslashes")
            << QStringList{"C:\\clips\\it's.mp4"} << "file 'C:\\clips\\it'\\''s.mp4'";
        // The order of the list is the order in which the clips play, so it must not be sorted.
        QTest::newRow("order kept") << QStringList{"/3.mp4", "/1.mp4", "/2.mp4"}
                                    << "file '/3.mp4'\nfile '/1.mp4'\nfile '/2.mp4'";
    }

    void concatList()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, text);
        QCOMPARE(editargs::concatList(paths), text);
    }

    void mergeReadsTheListFile()
    {
        // -f concat and -safe 0 describe the input and so stand before its -i; -safe 0 lets the
        // list hold absolute paths. The extra parentheses keep the commas of the braced list from
        // being read as further macro arguments.
        QCOMPARE(editargs::merge(QStringLiteral("/tmp/id_concat.txt"), kOut),
                 (QStringList{"-y", "-hide_banner", "-f", "concat", "-safe", "0", "-i", "/tmp/id_concat.txt", "-c",
                              "copy", kOut}));
    }

    void speed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        // The picture's factor is 1 / speed with four decimals. The audio chain is built from
        // steps between 0.5 and 2.0 whose product is the speed: 0.25 / 0.5 leaves 0.5, which is in
        // range and ends the chain.
        QTest::newRow("0.25") << 0.25 << "setpts=4.0000*PTS"
                              << "atempo=0.5,atempo=0.5";
        // 0.3 is below 0.5, so one step of 0.5 is taken and 0.3 / 0.5 = 0.6 remains.
        QTest::newRow("0.3") << 0.3 << "setpts=3.3333*PTS"
                             << "atempo=0.5,atempo=0.6";
        QTest::newRow("0.75") << 0.75 << "setpts=1.3333*PTS"
                              << "atempo=0.75";
        // Normal speed has no shortcut: both filters are still written.
        QTest::newRow("1.0") << 1.0 << "setpts=1.0000*PTS"
                             << "atempo=1.0";
        QTest::newRow("1.5") << 1.5 << "setpts=0.6667*PTS"
                             << "atempo=1.5";
        QTest::newRow("2.0") << 2.0 << "setpts=0.5000*PTS"
                             << "atempo=2.0";
        QTest::newRow("3.0") << 3.0 << "setpts=0.3333*PTS"
                             << "atempo=2.0,atempo=1.5";
        QTest::newRow("4.0") << 4.0 << "setpts=0.2500*PTS"
                             << "atempo=2.0,atempo=2.0";
        // The lower bound itself needs no splitting; treating it as out of range would add a
        // useless second step of 1.0.
        QTest::newRow("0.5 is in range: one step") << 0.5 << "setpts=2.0000*PTS"
                                                   << "atempo=0.5";
        QTest::newRow("2.5") << 2.5 << "setpts=0.4000*PTS"
                             << "atempo=2.0,atempo=1.25";
    }

    void speed()
    {
        QFETCH(double, speed);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        // The two parts are checked before the whole list, so a failure shows which filter is
        // wrong. Neither filter text holds a space, as withInput needs.
        QCOMPARE(editargs::setptsFilter(speed), video);
        QCOMPARE(editargs::atempoChain(speed), audio);
        QCOMPARE(editargs::changeSpeed(kIn, kOut, speed), withInput("-vf " + video + " -af " + audio));
    }

    void resize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QStringList>("expected");
        // The picture is first shrunk or grown to fit inside the frame, then centred: half of the
        // spare width and height goes before it. Both filters share one -vf, joined by a comma.
        QTest::newRow("fit and pad") << 1280 << 720 << true
                                     << withInput("-vf scale=1280:720:force_original_aspect_ratio=decrease,"
                                                  "pad=1280:720:(ow-iw)/2:(oh-ih)/2 -c:a copy");
        QTest::newRow("stretch") << 640 << 480 << false << withInput("-vf scale=640:480 -c:a copy");
        // Not checked here: the edit state passes whatever size it holds.
        QTest::newRow("odd and zero sizes passed as they are")
            << 0 << 7 << false << withInput("-vf scale=0:7 -c:a copy");
    }

    void resize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, keepAspect);
        QFETCH(QStringList, expected);
        QCOMPARE(editargs::resize(kIn, kOut, width, height, keepAspect), expected);
    }

    void rotate_data()
    {
        QTest::addColumn<RotateAngle>("angle");
        QTest::addColumn<QStringList>("expected");
        // Without a turn nothing is encoded and every codec is copied; the other angles encode the
        // picture again and copy only the sound.
        QTest::newRow("none") << RotateAngle::none << withInput("-c copy");
        QTest::newRow("cw90") << RotateAngle::cw90 << withInput("-vf transpose=1 -c:a copy");
        // transpose=2 is a quarter turn counter-clockwise, so two of them make the half turn.
        QTest::newRow("cw180") << RotateAngle::cw180 << withInput("-vf transpose=2,transpose=2 -c:a copy");
        QTest::newRow("ccw90") << RotateAngle::ccw90 << withInput("-vf transpose=2 -c:a copy");
    }

    void rotate()
    {
        QFETCH(RotateAngle, angle);
        QFETCH(QStringList, expected);
        QCOMPARE(editargs::rotate(kIn, kOut, angle), expected);
    }

    void flip_data()
    {
        QTest::addColumn<FlipDirection>("direction");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << FlipDirection::none << withInput("-c copy");
        QTest::newRow("horizontal") << FlipDirection::horizontal << withInput("-vf hflip -c:a copy");
        QTest::newRow("vertical") << FlipDirection::vertical << withInput("-vf vflip -c:a copy");
        QTest::newRow("both") << FlipDirection::both << withInput("-vf hflip,vflip -c:a copy");
    }

    void flip()
    {
        QFETCH(FlipDirection, direction);
        QFETCH(QStringList, expected);
        QCOMPARE(editargs::flip(kIn, kOut, direction), expected);
    }

    void progressOptionsFollowTheBannerOption_data()
    {
        QTest::addColumn<QStringList>("fixed");
        // The rows come from the real builders, so the test also notices when one of them stops
        // beginning with the two options checked below.
        QTest::newRow("trim") << editargs::trim(kIn, kOut, 1s, 2s, TrimMode::lossless);
        QTest::newRow("merge") << editargs::merge(QStringLiteral("/tmp/id_concat.txt"), kOut);
        QTest::newRow("flip") << editargs::flip(kIn, kOut, FlipDirection::both);
    }

    void progressOptionsFollowTheBannerOption()
    {
        QFETCH(QStringList, fixed);
        // Everything else stays as it was, in its order: the options are global and come
        // before the first input.
        QStringList expected = fixed;
        // Each insert at index 2 pushes the earlier ones to the right, so the four go in backwards
        // and end up as -progress pipe:1 -stats_period 0.5.
        expected.insert(2, QStringLiteral("0.5"));
        expected.insert(2, QStringLiteral("-stats_period"));
        expected.insert(2, QStringLiteral("pipe:1"));
        expected.insert(2, QStringLiteral("-progress"));
        QCOMPARE(fixed.mid(0, 2), (QStringList{"-y", "-hide_banner"}));
        QCOMPARE(editargs::withProgress(fixed), expected);
    }
};

// Only a QCoreApplication is created, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestEditArguments)
#include "tst_edit_arguments.moc"
