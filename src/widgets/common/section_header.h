#pragma once

#include <QWidget>

class IconLabel;
class QLabel;

// The head of a section: a symbol and the title, bold, in the accent colour.
class SectionHeader final : public QWidget
{
    Q_OBJECT

public:
    SectionHeader(const QString &iconName, const QString &title, QWidget *parent = nullptr);

    QString title() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    IconLabel *m_icon;
    QLabel *m_title;
};
