/*
 * Lets QTextLayout break the first lines - 1 lines and puts all remaining text, elided to the
 * width, on the last.
 */
#include "widgets/common/rows/fit_lines.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

QString fitLines(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList kept;
    int end = 0;
    for (int i = 0; i < lines - 1; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        kept << text.mid(line.textStart(), line.textLength()).trimmed();
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // False when the lines above took all the text; with lines = 1 the whole text is elided here.
    if (end < text.size())
        kept << QFontMetrics(font).elidedText(text.mid(end).trimmed(), Qt::ElideRight, width);
    return kept.join(QLatin1Char('\n'));
}
