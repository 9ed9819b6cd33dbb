#pragma once

#include <QAbstractButton>

// A button that is only an icon. Its tooltip says what it does and is also its accessible
// name, so screen readers and tests find it. Round hover background; the icon may be tinted.
class IconButton final : public QAbstractButton
{
    Q_OBJECT

public:
    IconButton(const QString &iconName, const QString &tooltip, QWidget *parent = nullptr, int iconSize = 18);

    void setIconName(const QString &name);
    // A fixed icon colour (an error-red remove button); without one it takes the text colour.
    void setIconColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_iconName;
    QColor m_iconColor;
    int m_iconSize;
    bool m_hovered = false;
};
