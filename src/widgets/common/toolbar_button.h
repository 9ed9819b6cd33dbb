#pragma once

#include <QAbstractButton>
#include <QPointer>

class QAction;

// A toolbar action: a small icon and a short label. Primary is filled with the accent (the one
// action that starts work), highlighted is tinted (the panel shown now), plain is transparent.
// Disabled buttons draw in the inactive colour.
class ToolbarButton final : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look { plain, highlighted, primary };

    ToolbarButton(const QString &iconName, const QString &text, QWidget *parent = nullptr);

    void setLook(Look look);
    Look look() const { return m_look; }
    void setIconName(const QString &name);
    // Shows `action` and triggers it when clicked: its text, tooltip, enabled and visible
    // state are the button's, so a shortcut, a menu and the button always agree.
    void setAction(QAction *action);
    QAction *action() const { return m_action; }
    const QString &iconName() const { return m_iconName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_iconName;
    Look m_look = Look::plain;
    bool m_hovered = false;
    QPointer<QAction> m_action;
};
