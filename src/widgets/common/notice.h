#pragma once

#include <QFrame>

class IconLabel;
class QLabel;
class QPushButton;

// A tinted box that tells the user something: an error, a warning or information, with an
// icon, an optional bold title, the text, and an optional action button.
class Notice final : public QFrame
{
    Q_OBJECT

public:
    enum class Kind { error, warning, info, success };

    explicit Notice(Kind kind, QWidget *parent = nullptr);

    void setKind(Kind kind);
    // An icon other than the kind's own (a music note on a warning about audio).
    void setIconName(const QString &name);
    Kind kind() const { return m_kind; }
    void setTitle(const QString &title);
    void setText(const QString &text);
    QString title() const;
    QString text() const;
    // An action at the right end; returns the button so the caller connects it.
    QPushButton *setAction(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void recolor();

    Kind m_kind;
    IconLabel *m_icon;
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_action = nullptr;
};
