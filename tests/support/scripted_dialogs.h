#pragma once

#include "widgets/common/dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Answers the window's pickers and confirmations from a script and records every dialog
// asked for, so widget tests never block on a native dialog. Installed for its lifetime.
class ScriptedDialogs final : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "folder", "files", "alert", "confirm", "text"
        QString title;
        QString message;
    };

    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }
    Q_DISABLE_COPY_MOVE(ScriptedDialogs)

    // Answers for the next pickers, in order; a picker without an answer is cancelled.
    QQueue<PickResult> picks;
    // Answers for the next confirmations; without one the user declines.
    QQueue<bool> confirmations;
    QList<Shown> shown;

    PickResult pickFolder(QWidget *, const QString &title, const QString &) override
    {
        shown.append({QStringLiteral("folder"), title, {}});
        return picks.isEmpty() ? PickResult{} : picks.dequeue();
    }
    PickResult pickFiles(QWidget *, const QString &title, const QString &filter, bool) override
    {
        shown.append({QStringLiteral("files"), title, filter});
        return picks.isEmpty() ? PickResult{} : picks.dequeue();
    }
    void alert(QWidget *, const QString &, const QString &title, const QString &message) override
    {
        shown.append({QStringLiteral("alert"), title, message});
    }
    bool confirm(QWidget *, const QString &title, const QString &message, const QString &) override
    {
        shown.append({QStringLiteral("confirm"), title, message});
        return confirmations.isEmpty() ? false : confirmations.dequeue();
    }
    void showText(QWidget *, const QString &title, const QString &text) override
    {
        shown.append({QStringLiteral("text"), title, text});
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Shown &dialog : shown)
            list << dialog.title;
        return list;
    }
};
