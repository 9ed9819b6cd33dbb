/*
 * Formats sizes and untrusted text for people to read on a terminal.
 */
#include "cli/cli_output.h"

QString formatByteSize(qint64 bytes)
{
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    double value = static_cast<double>(bytes);
    // Starts below the first unit because the first division already yields KB: 1536 becomes 1.5
    // with unit 0. The loop stops at TB, so larger sizes just get bigger numbers.
    int unit = -1;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString visibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Covers newline and tab too, so the result stays on one line.
        const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
        const bool reordering = (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
        if (control)
            shown += QStringLiteral("\\x%1").arg(static_cast<int>(code), 2, 16, QLatin1Char('0'));
        else if (reordering)
            shown += QStringLiteral("\\u%1").arg(static_cast<int>(code), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
