#pragma once

#include <QFrame>

#include <optional>

class ElidedLabel;
class IconLabel;
class QPushButton;

// The file being edited, at the top of the single-file tabs: a film symbol, the file name with
// the full path under it, and "변경", which lets the user choose another file.
class CurrentFileCard final : public QFrame
{
    Q_OBJECT

public:
    explicit CurrentFileCard(QWidget *parent = nullptr);

    void setPath(const std::optional<QString> &path);
    QString fileName() const;
    QString path() const;

Q_SIGNALS:
    void changeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    ElidedLabel *m_name;
    ElidedLabel *m_path;
    QPushButton *m_change;
    IconLabel *m_film;
};
