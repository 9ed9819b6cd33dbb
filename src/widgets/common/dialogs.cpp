/*
 * Shows pickers and message boxes with Qt's dialogs, behind a replaceable instance.
 * Dialogs::current() looks up the installed pointer at each call and falls back to one shared
 * native object when it is null. The native calls are modal: they return after the user has
 * answered. A cancelled pick comes back as an empty path list, not as a failure.
 */
#include "widgets/common/dialogs.h"

#include "widgets/common/icons.h"
#include "widgets/common/theme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class NativeDialogs final : public Dialogs
{
public:
    PickResult pickFolder(QWidget *parent, const QString &title, const QString &startFolder) override
    {
        const QString folder = QFileDialog::getExistingDirectory(parent, title, startFolder);
        // A cancel gives an empty string. Wrapped as it is, it would make a list of one empty
        // path, which a caller testing paths.isEmpty() would take for a choice.
        return PickResult{folder.isEmpty() ? QStringList() : QStringList{folder}, std::nullopt};
    }

    PickResult pickFiles(QWidget *parent, const QString &title, const QString &filter, bool multiple) override
    {
        if (multiple)
            return PickResult{QFileDialog::getOpenFileNames(parent, title, QString(), filter), std::nullopt};
        const QString file = QFileDialog::getOpenFileName(parent, title, QString(), filter);
        return PickResult{file.isEmpty() ? QStringList() : QStringList{file}, std::nullopt};
    }

    void alert(QWidget *parent, const QString &iconName, const QString &title, const QString &message) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        // The title is placed inside markup, so it is escaped: a title such as "A < B" shows as
        // typed.
        box.setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
        box.setInformativeText(message);
        const QColor ink = iconName == QLatin1String("warning") || iconName == QLatin1String("error")
            ? theme::colors(box.palette()).error
            : theme::colors(box.palette()).accent;
        box.setIconPixmap(icons::pixmap(iconName, ink, 48, box.devicePixelRatioF()));
        QPushButton *ok = box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.exec();
    }

    bool confirm(QWidget *parent, const QString &title, const QString &message, const QString &confirmLabel) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
        box.setInformativeText(message);
        QPushButton *yes = box.addButton(confirmLabel, QMessageBox::DestructiveRole);
        QPushButton *no = box.addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
        // Cancel is the default button, so a stray Enter does not confirm.
        box.setDefaultButton(no);
        box.exec();
        // Escape or closing the box does not click yes, so both count as a refusal.
        return box.clickedButton() == yes;
    }

    void showText(QWidget *parent, const QString &title, const QString &text) override
    {
        QDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.resize(720, 560);
        // The dialog lives on the stack and owns its layout, text view and buttons as children, so
        // they go with it when this method returns.
        auto *layout = new QVBoxLayout(&dialog);
        auto *view = new QPlainTextEdit(text, &dialog);
        view->setReadOnly(true);
        view->setAccessibleName(title);
        QFont mono = view->font();
        // The hint lets Qt look for another fixed-width font when there is no family called
        // monospace.
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        view->setFont(mono);
        layout->addWidget(view);
        auto *buttons = new QDialogButtonBox(&dialog);
        QPushButton *close = buttons->addButton(QStringLiteral("닫기"), QDialogButtonBox::AcceptRole);
        QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
        dialog.exec();
    }
};

// Returns the pointer itself by reference, so install() can assign through it; null means nothing
// is installed.
Dialogs *&installed()
{
    static Dialogs *dialogs = nullptr;
    return dialogs;
}

} // namespace

Dialogs &Dialogs::current()
{
    static NativeDialogs native;
    return installed() ? *installed() : native;
}

void Dialogs::install(Dialogs *dialogs)
{
    // A reference taken from current() earlier still names the former object; the next call sees
    // the new one.
    installed() = dialogs;
}
