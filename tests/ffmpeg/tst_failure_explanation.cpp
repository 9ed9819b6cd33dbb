/*
 * Checks that raw FFmpeg error text is turned into a known kind of failure and a Korean message.
 * Each row of the data function holds the text, the expected kind and the expected summary; the
 * test function runs once per row, asking explain for the kind and describe for the whole message.
 * The account built by FFmpegErrorParser is the reference for what must follow the first line.
 */
#include "engine/ffmpeg/failure_explanation.h"
#include "engine/ffmpeg/ffmpeg_error_parser.h"

#include <QFile>
#include <QTest>

// Test table columns are stored by meta-type, so addColumn and QFETCH need this optional
// registered with Qt.
Q_DECLARE_METATYPE(std::optional<FailureExplanation::Kind>)

// Standard error recorded from FFmpeg 5.1 failing in each common way (tests/ffmpeg/failures)
// is explained in Korean above FFmpeg's own account.
class TestFailureExplanation : public QObject
{
    Q_OBJECT

    static QString sample(const QString &name)
    {
        QFile file(QFINDTESTDATA(QStringLiteral("failures/") + name + QStringLiteral(".txt")));
        // A sample that isn't found gives an empty path, so open fails and qFatal ends the
        // program; an empty text must not slip through as just another failure to explain.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing sample %s", qPrintable(name));
        return QString::fromUtf8(file.readAll());
    }

private Q_SLOTS:
    void recordedFailures_data()
    {
        using Kind = FailureExplanation::Kind;
        QTest::addColumn<QString>("stderrText");
        QTest::addColumn<std::optional<Kind>>("kind");
        QTest::addColumn<QString>("summary");
        QTest::newRow("writing to a full disk")
            << sample("no-space") << std::optional(Kind::noSpace) << "디스크 공간이 부족합니다.";
        QTest::newRow("output folder not writable")
            << sample("permission-denied") << std::optional(Kind::permissionDenied) << "파일에 접근할 권한이 없습니다.";
        QTest::newRow("input gone") << sample("file-not-found") << std::optional(Kind::fileNotFound)
                                    << "파일을 찾을 수 없습니다.";
        QTest::newRow("input is not media") << sample("invalid-data") << std::optional(Kind::invalidData)
                                            << "파일이 손상되었거나 읽을 수 없는 형식입니다.";
        QTest::newRow("encoder not in this FFmpeg")
            << sample("unknown-encoder") << std::optional(Kind::unsupportedCodec)
            << "선택한 코덱을 이 형식에 쓸 수 없거나, 이 FFmpeg에 없는 인코더입니다.";
        QTest::newRow("H.264 into WebM") << sample("codec-not-in-container") << std::optional(Kind::unsupportedCodec)
                                         << "선택한 코덱을 이 형식에 쓸 수 없거나, 이 FFmpeg에 없는 인코더입니다.";
        QTest::newRow("memory limit") << sample("out-of-memory") << std::optional(Kind::outOfMemory)
                                      << "메모리가 부족합니다.";
        QTest::newRow("output exists") << sample("output-exists") << std::optional(Kind::outputExists)
                                       << "같은 이름의 출력 파일이 이미 있습니다.";
        // No kind is expected here, and the empty optional sends recordedFailures into its early
        // return.
        QTest::newRow("unknown cause") << QStringLiteral("[mp4 @ 0x1] Something unusual happened\nConversion failed!\n")
                                       << std::optional<Kind>() << QString();
    }

    void recordedFailures()
    {
        QFETCH(QString, stderrText);
        QFETCH(std::optional<FailureExplanation::Kind>, kind);
        QFETCH(QString, summary);
        const std::optional<FailureExplanation> explanation = FailureExplanation::explain(stderrText);
        // Both sides are optionals, so a text without an explanation compares equal to a row
        // without a kind, and an empty explanation is not dereferenced.
        QCOMPARE(explanation ? std::optional(explanation->kind) : std::nullopt, kind);

        // The explanation leads; FFmpeg's account follows unchanged, so nothing is lost.
        const QString account = FFmpegErrorParser::describeFailure(stderrText, QStringLiteral("Conversion failed"));
        const QString described = FailureExplanation::describe(stderrText, QStringLiteral("Conversion failed"));
        if (!kind) {
            // No cause known: a general line in the user's language, then FFmpeg's account.
            QCOMPARE(described,
                     QStringLiteral("FFmpeg가 작업을 마치지 못했습니다. 아래 FFmpeg의 설명을 확인하세요.\n") + account);
            return;
        }
        QVERIFY(!explanation->advice.isEmpty());
        // Section 0 is the text before the first newline and section 1 onwards is the rest. The
        // advice therefore has to stay on the summary's line: a newline inside it would fail these
        // comparisons.
        QCOMPARE(described.section(QLatin1Char('\n'), 0, 0), summary + QLatin1Char(' ') + explanation->advice);
        QCOMPARE(described.section(QLatin1Char('\n'), 1), account);
    }
};

QTEST_MAIN(TestFailureExplanation)
#include "tst_failure_explanation.moc"
