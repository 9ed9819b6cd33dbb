#pragma once

#include <QWidget>

#include <array>
#include <chrono>

class QLabel;
class QLineEdit;

// A duration as three fields, hours : minutes : seconds, under a label. Each field takes any
// whole number: 90 minutes or 75 seconds are fine, and the fields show the normalised value
// once the owner has stored it and set it back.
class TimeInput final : public QWidget
{
    Q_OBJECT

public:
    // `objectPrefix` names the fields: prefix + "Hours", "Minutes", "Seconds".
    TimeInput(const QString &label, const QString &objectPrefix, QWidget *parent = nullptr);

    // Shows whole seconds (fractions dropped), each part with at least two digits; hours are
    // not limited to 99. A field that already shows its value is left as it is.
    void setDuration(std::chrono::microseconds duration);
    QLineEdit *hours() const { return m_fields[0]; }
    QLineEdit *minutes() const { return m_fields[1]; }
    QLineEdit *seconds() const { return m_fields[2]; }
    QString text() const; // "01 : 30 : 00"

    // The shown parts of a duration, hours first: whole units, each truncated toward zero, so
    // parts × (3600, 60, 1) always add up to the whole seconds again.
    static std::array<qint64, 3> parts(std::chrono::microseconds duration);

Q_SIGNALS:
    // The user typed a number into a field: the duration it makes with the other two fields.
    void durationEdited(std::chrono::microseconds duration);

private:
    void onEdited(int field, const QString &text);

    std::array<QLineEdit *, 3> m_fields{};
    // What the fields were last set to: a field being typed in counts with the others' values.
    std::array<qint64, 3> m_shown{};
};
