/*
 * Checks how FFmpeg's error output is reduced to one readable phrase, and how FFmpegException
 * turns its parts into text. The parser tests feed whole stderr texts to
 * FFmpegErrorParser::parseError() and compare the optional result with a table cell. Their tables
 * follow its two steps: first a list of known phrases tried in a fixed order, then, if none
 * matches, a search from the last line upwards for one that reads like an error. The exception
 * tests build the object directly and need no FFmpeg run.
 */
#include "engine/ffmpeg/ffmpeg_error_parser.h"
#include "engine/ffmpeg/ffmpeg_exception.h"

#include <QTest>

// Lets the optional code be a column type for addColumn() and QFETCH(). The macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<FFmpegErrorCode>)

namespace {
// Optional results as table cells: an invalid QVariant stands for "absent".
QVariant cell(const std::optional<QString> &value)
{
    // An empty string still gives a valid QVariant, so a comparison can tell "found, but empty"
    // from "found nothing".
    return value ? QVariant(*value) : QVariant();
}

// Default-constructed and therefore invalid, equal to what cell() returns for std::nullopt.
const QVariant kAbsent;
} // namespace

// The three parser tests share the same check and differ only in their tables, so a new case is
// normally just a new row in the table whose rule it shows.
class TestErrorParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One real-looking FFmpeg failure per known phrase, embedded in ordinary output.
    void knownPhrases_data()
    {
        QTest::addColumn<QString>("stderrText");
        QTest::addColumn<QVariant>("expected");

        // Ordinary lines placed before every failure, so each row also proves that the banner is
        // not taken for an error.
        const QString banner = QStringLiteral("ffmpeg version 6.0 Copyright (c) 2000-2023 the FFmpeg developers\n"
                                              "  built with gcc 12\n");
        // Adds the banner and the line end around one failure line. The expected text is the
        // phrase alone: a path or a "[mp4 @ 0x1]" prefix in front of it must be cut off.
        auto row = [&](const char *name, const QString &line, const char *expected) {
            QTest::newRow(name) << banner + line + QStringLiteral("\n") << QVariant(QString::fromUtf8(expected));
        };

        row("1 no such file", "/in/missing.mov: No such file or directory", "No such file or directory");
        row("2 invalid data", "/in/broken.mp4: Invalid data found when processing input",
            "Invalid data found when processing input");
        row("3 no stream", "[out#0/mp4 @ 0x55d] Output file does not contain any stream",
            "does not contain any stream");
        // The number in a row name is the phrase's place in the list. This text already matches
        // phrase 3, so phrase 4 never gets its turn and the result is the shorter wording of 3.
        row("4 is shadowed by 3", "Output file #0 does not contain any stream", "does not contain any stream");
        row("5 unknown encoder", "[vost#0:0 @ 0x55d] Unknown encoder 'libfoo'", "Unknown encoder 'libfoo'");
        // The match ends at "not found"; the stream it concerns is left out.
        row("6 encoder not found", "Encoder (codec hevc) not found for output stream #0:0",
            "Encoder (codec hevc) not found");
        row("7 unknown decoder", "Unknown decoder 'bar'", "Unknown decoder 'bar'");
        row("8 decoder not found", "Decoder (codec av1) not found for input stream #0:0",
            "Decoder (codec av1) not found");
        row("9 codec not supported",
            "[mp4 @ 0x1] Could not find tag for codec pcm_s16le in stream #1, codec not currently supported in "
            "container",
            "codec not currently supported");
        // The closing quote belongs to the phrase, the full stop after it does not.
        row("10 unrecognized option", "Unrecognized option 'frobnicate'.", "Unrecognized option 'frobnicate'");
        row("11 option not found", "Option frobnicate not found.", "Option frobnicate not found");
        row("12 permission denied", "/out/a.mp4: Permission denied", "Permission denied");
        row("13 disk full", "av_interleaved_write_frame(): No space left on device", "No space left on device");
        row("14 read-only", "/mnt/ro/a.mp4: Read-only file system", "Read-only file system");
        // The match covers whatever name stands between "initialise" and "encoder" and stops
        // there, so "session" is dropped.
        row("15 hardware encoder init", "[h264_qsv @ 0x1] Failed to initialise QSV encoder session",
            "Failed to initialise QSV encoder");
        row("16 library load", "[h264_nvenc @ 0x1] Cannot load the CUDA library, giving up",
            "Cannot load the CUDA library");
        row("17 hardware encoding", "hardware encoding of hevc not supported by this device",
            "hardware encoding of hevc not supported");
        // This phrase runs to the end of the line, and the trailing blanks are trimmed from the
        // result.
        row("18 av_error", "av_error: -22 (Invalid argument)  ", "av_error: -22 (Invalid argument)");
        row("19 error line", "Error while opening encoder for output stream #0:0 - maybe incorrect parameters   ",
            "Error while opening encoder for output stream #0:0 - maybe incorrect parameters");
    }

    void knownPhrases()
    {
        QFETCH(QString, stderrText);
        QFETCH(QVariant, expected);
        QCOMPARE(cell(FFmpegErrorParser::parseError(stderrText)), expected);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("stderrText");
        QTest::addColumn<QVariant>("expected");

        // Phrase 5 is tried before phrase 19, so the encoder's name wins although the general
        // error line comes first in the text.
        QTest::newRow("list order beats text order: error line before unknown encoder")
            << "Error while opening encoder for output stream #0:0\n[vost#0:0] Unknown encoder 'libfoo'\n"
            << QVariant("Unknown encoder 'libfoo'");
        QTest::newRow("list order beats text order: 1 after 2")
            << "/in/a.mp4: Invalid data found when processing input\n/in/b.srt: No such file or directory\n"
            << QVariant("No such file or directory");
        // Matching ignores case but returns the text as FFmpeg wrote it. The later "Conversion
        // failed!" does not matter, because a known phrase goes before the upward search.
        QTest::newRow("lower case keeps its case") << "in.mp4: no such file or directory\nConversion failed!\n"
                                                   << QVariant("no such file or directory");
        QTest::newRow("upper case keeps its case, quotes included") << "UNKNOWN ENCODER 'LIBFOO'\n"
                                                                    << QVariant("UNKNOWN ENCODER 'LIBFOO'");
        // The match extends to the last "not found" on its line, swallowing the first one, and
        // leaves out "here" and the line below.
        QTest::newRow("greedy to the last ' not found' of the line")
            << "Encoder foo not found, Encoder bar not found here\nnot found\n"
            << QVariant("Encoder foo not found, Encoder bar not found");
        // With the words split over two lines phrase 6 does not match, and the upward search
        // returns the last line instead.
        QTest::newRow("a phrase never spans two lines") << "Encoder libfoo\nbar not found\nConversion failed!\n"
                                                        << QVariant("Conversion failed!");
        // The carriage return of a Windows line end must not become part of the result.
        QTest::newRow("error line runs to the end of its line only")
            << "Error opening output files: Invalid argument\r\nnext line\n"
            << QVariant("Error opening output files: Invalid argument");
        // Phrase 19 asks for no word boundary, so the match begins in the middle of
        // "TerminalError".
        QTest::newRow("error inside a longer word") << "[out] TerminalError while flushing\n"
                                                    << QVariant("Error while flushing");
        QTest::newRow("av_error phrase comes before an error line") << "Error muxing a packet\nAv_error: broken pipe\n"
                                                                    << QVariant("Av_error: broken pipe");
    }

    void matching()
    {
        QFETCH(QString, stderrText);
        QFETCH(QVariant, expected);
        QCOMPARE(cell(FFmpegErrorParser::parseError(stderrText)), expected);
    }

    // No known phrase: the last line that reads like an error.
    void backwardWalk_data()
    {
        QTest::addColumn<QString>("stderrText");
        QTest::addColumn<QVariant>("expected");

        // The colon directly after "Error" keeps phrase 19 from matching. The search then starts
        // at the bottom and meets "Conversion failed!" before it reaches the first line.
        QTest::newRow("error: needs a blank after the word for 19, so the last line wins")
            << "frame=1 fps=0\nError: bad value\nConversion failed!\n"
            << QVariant("Conversion failed!");
        QTest::newRow("trailing blank lines are skipped") << "Error: bad value\n\n   \n\t\n"
                                                          << QVariant("Error: bad value");
        // The last line has none of the words looked for, so the search moves up one line and
        // returns that one without its surrounding blanks.
        QTest::newRow("invalid, trimmed, later lines without the words")
            << "  Invalid argument  \nExiting normally, received signal 2.\n"
            << QVariant("Invalid argument");
        QTest::newRow("any case, in the middle of the line") << "first\nthe muxer FAILED badly\nlast\n"
                                                             << QVariant("the muxer FAILED badly");
        QTest::newRow("error followed by a blank at the line end") << "Error \nall fine\n" << QVariant("Error");
        QTest::newRow("windows line ends") << "Something failed\r\nok\r\n" << QVariant("Something failed");
        // With nothing to report the result is absent, not an empty string. The same holds for the
        // two rows below.
        QTest::newRow("empty text") << "" << kAbsent;
        QTest::newRow("blank lines only") << "\n  \n\t\r\n" << kAbsent;
        QTest::newRow("nothing error-like")
            << "ffmpeg version 6.0\nframe=  240 fps= 48 q=28.0 size=    2048kB time=00:00:10.00\n"
            << kAbsent;
    }

    void backwardWalk()
    {
        QFETCH(QString, stderrText);
        QFETCH(QVariant, expected);
        QCOMPARE(cell(FFmpegErrorParser::parseError(stderrText)), expected);
    }

    // The text is the class name, a colon and the message, followed by the details on a new line
    // if there are any. The code never appears in it.
    void exceptionTextForms_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<FFmpegErrorCode>>("code");
        QTest::addColumn<QVariant>("details");
        QTest::addColumn<QString>("text");

        QTest::newRow("no details: one line") << "FFmpeg not found" << std::optional(FFmpegErrorCode::binaryNotFound)
                                              << kAbsent << "FFmpegException: FFmpeg not found";
        QTest::newRow("details on a second line")
            << "Input file not found" << std::optional(FFmpegErrorCode::inputNotFound) << QVariant("/in/a.mov")
            << "FFmpegException: Input file not found\n/in/a.mov";
        QTest::newRow("no code, multi-line details")
            << "Failed to get FFmpeg version" << std::optional<FFmpegErrorCode>()
            << QVariant("libavutil missing\nexit 1")
            << "FFmpegException: Failed to get FFmpeg version\nlibavutil missing\nexit 1";
        // QVariant(QString()) is valid although its string is null, so the details count as
        // present and the text ends with a line break. With kAbsent it would end after "x".
        QTest::newRow("empty details still break the line")
            << "x" << std::optional<FFmpegErrorCode>() << QVariant(QString()) << "FFmpegException: x\n";
    }

    void exceptionTextForms()
    {
        QFETCH(QString, message);
        QFETCH(std::optional<FFmpegErrorCode>, code);
        QFETCH(QVariant, details);
        QFETCH(QString, text);

        // An invalid cell becomes std::nullopt, the reverse of what cell() does for the parser
        // tests.
        const FFmpegException error(message, code,
                                    details.isValid() ? std::optional(details.toString()) : std::nullopt);
        QCOMPARE(error.message(), message);
        QVERIFY(error.code() == code);
        QCOMPARE(error.details().has_value(), details.isValid());
        QCOMPARE(error.className(), QStringLiteral("FFmpegException"));
        QCOMPARE(error.toString(), text);
        // what() has to carry the same text in UTF-8, for handlers that know only std::exception.
        QCOMPARE(QString::fromUtf8(error.what()), text);
        QCOMPARE(exceptionText(error), text); // what a catch-all shows
    }

    // Catching by reference keeps the thrown object whole, so toString() still names
    // FFmpegException when called through the base class. A catch by value would slice it down to
    // the base.
    void exceptionIsCaughtAsTheBase()
    {
        try {
            throw FFmpegException(QStringLiteral("FFmpeg not found"), FFmpegErrorCode::binaryNotFound);
        } catch (const QuorvelException &error) {
            QCOMPARE(error.toString(), QStringLiteral("FFmpegException: FFmpeg not found"));
            return;
        }
        QFAIL("not caught as QuorvelException");
    }
};

// No test here needs a window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestErrorParser)
#include "tst_error_parser.moc"
