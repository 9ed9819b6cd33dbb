#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>

// A thin rounded bar: filled to a value from 0 to 1, or, without a value, a moving stripe for
// work whose length is unknown (its timer runs only while shown).
class ProgressBar final : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    void setValue(std::optional<double> value);
    const std::optional<double> &value() const { return m_value; }
    bool isIndeterminate() const { return !m_value; }
    // A colour other than the accent (green for a finished task, red for a failed one).
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {160, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    std::optional<double> m_value;
    QColor m_color;
    QTimer m_timer;
    int m_phase = 0;
};
