#pragma once

#include <QString>
#include <QStringList>

// The media files the window takes in, by drop or by picker: one list, so the convert and the
// edit page accept the same files.
namespace mediafiles {

// Lower-case extensions with their dot (".mp4").
const QStringList &extensions();
// Whether a path ends in one of them, in any case.
bool isAccepted(const QString &path);
// The drop zone's picker filter, every extension: "미디어 파일 (*.mp4 *.mkv …)".
QString pickerFilter();
// The add-files buttons' picker filter: only the common kinds, so the filter stays readable.
QString commonPickerFilter();

} // namespace mediafiles
