#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// Small pieces the settings panels are built of, so every panel labels and spaces its fields
// alike.
namespace panelparts {

// A field's caption ("코덱", "해상도"): semi-bold, a little smaller than the text.
QLabel *caption(const QString &text, QWidget *parent);
// A dimmed explanation under a field.
QLabel *muted(QWidget *parent, const QString &objectName = {});
// A panel's title: bold.
QLabel *title(const QString &text, QWidget *parent);

} // namespace panelparts
