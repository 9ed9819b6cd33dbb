#pragma once

#include <QWidget>

// A small rounded label tinted with a colour ("3개 파일", "v1.2.0", "MP4"). Accent by default.
class Pill final : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { accent, success, warning, error, neutral };

    explicit Pill(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setTone(Tone tone);
    void setIconName(const QString &name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_iconName;
    Tone m_tone = Tone::accent;
};
