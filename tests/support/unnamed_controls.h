#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

// The controls under `root` that a screen reader would announce without a name: every button,
// text field and slider shown, asked through the accessibility interface as a reader asks.
inline QStringList unnamedControls(QWidget &root)
{
    QStringList unnamed;
    for (QWidget *widget : root.findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QAbstractSlider *>(widget);
        // Scroll bars are the scroll areas' own, named by the platform's reader.
        if (!control || !widget->isVisibleTo(&root) || qobject_cast<QScrollBar *>(widget))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                   widget->objectName());
    }
    return unnamed;
}
