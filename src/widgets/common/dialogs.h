#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// What a picker gave back: the paths chosen (none when cancelled), or why it failed.
struct PickResult
{
    QStringList paths;
    std::optional<QString> failure;
};

// Every picker, alert and confirmation of the window goes through here, so that widget tests
// can answer them from a script instead of a native dialog. The real one uses QFileDialog and
// QMessageBox.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual PickResult pickFolder(QWidget *parent, const QString &title, const QString &startFolder) = 0;
    // `filter` in QFileDialog's form ("동영상 (*.mp4 *.mkv)"); empty for any file.
    virtual PickResult pickFiles(QWidget *parent, const QString &title, const QString &filter, bool multiple) = 0;
    // A modal message with one "확인" button; `iconName` is a Material Icons name.
    virtual void alert(QWidget *parent, const QString &iconName, const QString &title, const QString &message) = 0;
    // True when the user confirmed.
    virtual bool confirm(QWidget *parent, const QString &title, const QString &message, const QString &confirmLabel)
        = 0;
    // A long text in a scrollable, read-only box (a licence).
    virtual void showText(QWidget *parent, const QString &title, const QString &text) = 0;

    // The dialogs in use: the real ones unless a test installed others.
    static Dialogs &current();
    // Installs `dialogs` (not owned) for the rest of the process, or the real ones again for null.
    static void install(Dialogs *dialogs);
};
