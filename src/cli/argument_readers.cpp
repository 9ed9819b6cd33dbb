/*
 * Turns trimmed argument text into typed values, with nullopt for text of the wrong shape or a
 * value out of range. The pattern-based readers check the shape first, so the number conversions
 * after it see only digits and a decimal point.
 */
#include "cli/argument_readers.h"

#include <QRegularExpression>

#include <cmath>

namespace cliargs {

std::optional<qint64> bitrate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+(?:\\.\\d+)?)([kKmM]?)$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    double number = match.captured(1).toDouble();
    const QString unit = match.captured(2).toLower();
    if (unit == QLatin1String("k"))
        number *= 1000.0;
    else if (unit == QLatin1String("m"))
        number *= 1'000'000.0;
    // Checked after the unit is applied: "0.5k" becomes 500 and passes, while a bare "0.5" is
    // refused. The ceiling also keeps the cast to qint64 in range.
    if (!(number >= 1.0) || number > 1e12)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<std::pair<int, int>> frameSize(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 2 || height < 2)
        return std::nullopt;
    return std::pair{width, height};
}

std::optional<std::chrono::microseconds> time(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?:(\\d{1,6}):)?(\\d{1,2}):)?(\\d{1,9}(?:\\.\\d{1,6})?)$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // A group that did not take part reads as 0, so "1:30" gives 0 hours, 1 minute and 30 seconds.
    // Parts are not held below 60: "1:90" is 150 seconds.
    const qint64 hours = match.captured(1).toLongLong();
    const qint64 minutes = match.captured(2).toLongLong();
    const double seconds = match.captured(3).toDouble();
    return std::chrono::microseconds{(hours * 3600 + minutes * 60) * 1'000'000
                                     + static_cast<qint64>(std::llround(seconds * 1'000'000.0))};
}

std::optional<int> integerIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<double> decimalIn(const QString &text, double low, double high)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace cliargs
