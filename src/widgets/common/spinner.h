#pragma once

#include <QTimer>
#include <QWidget>

// A turning arc for work of unknown length. Its timer runs only while it is shown, so hidden
// spinners cost nothing.
class Spinner final : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(int size = 18, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    bool isSpinning() const { return m_timer.isActive(); }
    // Turned by its owner instead of its own timer: a list of many spinners turns only the
    // ones in sight, from one timer.
    void setDrivenExternally(bool driven);
    void advance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_size;
    int m_angle = 0;
    bool m_driven = false;
};
