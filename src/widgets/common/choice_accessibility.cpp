/*
 * Gives marked buttons an accessible interface of their own. mark() stores the kind as a dynamic
 * property and installs one process-wide factory; when an interface is asked for, Qt calls that
 * factory, which answers for marked buttons and declines the rest. The interface keeps no copies:
 * role, name and check are read from the button at each call, and its press and toggle actions end
 * in click().
 */
#include "widgets/common/choice_accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr char kKindProperty[] = "quorvelChoiceKind";

class ChoiceInterface final : public QAccessibleWidget
{
public:
    explicit ChoiceInterface(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    // Read each time: a chip marked as a tab after it was made is a tab.
    QAccessible::Role role() const override
    {
        return button()->property(kKindProperty).toInt() == static_cast<int>(choiceaccessibility::Kind::pageTab)
            ? QAccessible::PageTab
            : QAccessible::RadioButton;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = button()->accessibleName();
            // Without an accessible name the button's text serves, minus its mnemonic sign:
            // "&Open" reads as "Open".
            return name.isEmpty() ? QString(button()->text()).remove(QLatin1Char('&')) : name;
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction() && action != toggleAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Whatever the reader calls it, choosing is a click: the control's owner hears it
        // and the group stays one choice.
        if (button()->isEnabled())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *choiceFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button)
        return nullptr;
    // The property's presence is the mark. Its value could not tell, since radio is stored as 0
    // and an unset property also converts to 0.
    if (!button->property(kKindProperty).isValid())
        return nullptr;
    return new ChoiceInterface(button);
}

} // namespace

namespace choiceaccessibility {

void mark(QAbstractButton *button, Kind kind)
{
    // A function-local static runs its initialiser once, so the factory is not registered again
    // for each button.
    static const bool installed = [] {
        QAccessible::installFactory(choiceFactory);
        return true;
    }();
    Q_UNUSED(installed);
    button->setProperty(kKindProperty, static_cast<int>(kind));
}

} // namespace choiceaccessibility
