#pragma once

#include <QAbstractButton>

// A rounded, checkable choice ("MP4", "1080p", "1.5×"): outlined when off, tinted with the
// accent and outlined in it when on. Optionally with a leading icon and a smaller tag after
// the text (".mp4").
class OptionChip final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit OptionChip(const QString &text, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    void setTag(const QString &tag);
    const QString &tag() const { return m_tag; }
    // Filled with the accent and lettered in white when on: for the one choice a whole page
    // turns on (the output container, the quick preset), where a tint is too quiet.
    void setFilled(bool filled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_iconName;
    QString m_tag;
    bool m_hovered = false;
    bool m_filled = false;
};
