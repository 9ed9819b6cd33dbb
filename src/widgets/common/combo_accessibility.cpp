/*
 * Replaces Qt's accessible interface for drop-downs that are not editable. install() registers a
 * factory; Qt passes it class names and objects, and it answers with an interface that reads name,
 * value and popup state live from the combo box and opens the popup on request. A null answer
 * leaves the object to other factories and to Qt.
 */
#include "widgets/common/combo_accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace {

class NamedComboInterface final : public QAccessibleWidget
{
public:
    explicit NamedComboInterface(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            // A combo box without an accessible name still says something: its current entry,
            // which is then both name and value.
            return combo()->accessibleName().isEmpty() ? combo()->currentText() : combo()->accessibleName();
        case QAccessible::Value:
            return combo()->currentText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = combo()->view() && combo()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            // A disabled combo box swallows the action; it does not fall through to the base
            // class.
            if (combo()->isEnabled())
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

// Qt tries the object's own class name first and then its base classes, so a subclass reaches this
// test as QComboBox too, unless something answered for it earlier.
QAccessibleInterface *comboFactory(const QString &className, QObject *object)
{
    // Only the plain drop-down: an editable one keeps Qt's interface with its text field.
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto *combo = qobject_cast<QComboBox *>(object);
    return combo && !combo->isEditable() ? new NamedComboInterface(combo) : nullptr;
}

} // namespace

namespace comboaccessibility {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(comboFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace comboaccessibility
