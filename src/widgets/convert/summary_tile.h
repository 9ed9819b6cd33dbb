#pragma once

#include <QFrame>

class IconLabel;
class QLabel;

// One fact of the recipe overview: a small caption with an icon above a value of at most two
// lines.
class SummaryTile final : public QFrame
{
    Q_OBJECT

public:
    SummaryTile(const QString &iconName, const QString &caption, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return m_full; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QLabel *m_value;
    QString m_full;
};
