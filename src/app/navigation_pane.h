#pragma once

#include <QList>
#include <QWidget>

class NavigationItem;
class QAbstractButton;

// The window's left pane: the program's name, the page items ("변환", "편집") and, at the
// foot below a separator, "설정". Up and down move between items; each item is reachable by
// Tab and chosen with Space or Enter.
class NavigationPane final : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationPane(QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QAbstractButton *item(int index) const;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    NavigationItem *addItem(const QString &iconName, const QString &text, const QString &objectName);

    QList<NavigationItem *> m_items;
    int m_current = 0;
};
