#pragma once

#include <QWidget>

#include <array>
#include <chrono>

class QLabel;
class QLineEdit;

// A duration as four fields, hours : minutes : seconds . milliseconds, under a label (a cut
// lands on a keyframe, which is rarely on a whole second). Each field takes any whole
// number: 90 minutes or 75 seconds are fine, and the fields show the normalised value
// once the owner has stored it and set it back.
class TimeInput final : public QWidget
{
    Q_OBJECT

public:
    // `objectPrefix` names the fields: prefix + "Hours", "Minutes", "Seconds", "Millis".
    TimeInput(const QString &label, const QString &objectPrefix, QWidget *parent = nullptr);

    // Shows whole milliseconds (fractions dropped), each part with at least two digits (the
    // milliseconds three); hours are not limited to 99. A field that already shows its value is left as it is.
    void setDuration(std::chrono::microseconds duration);
    QLineEdit *hours() const { return m_fields[0]; }
    QLineEdit *minutes() const { return m_fields[1]; }
    QLineEdit *seconds() const { return m_fields[2]; }
    QLineEdit *millis() const { return m_fields[3]; }
    QString text() const; // "01 : 30 : 00.000"

    // The shown parts of a duration, hours first: whole units, each truncated toward zero, so
    // parts × (3600000, 60000, 1000, 1) always add up to the whole milliseconds again.
    static std::array<qint64, 4> parts(std::chrono::microseconds duration);

Q_SIGNALS:
    // The user typed a number into a field: the duration it makes with the other two fields.
    void durationEdited(std::chrono::microseconds duration);

private:
    void onEdited(int field, const QString &text);

    std::array<QLineEdit *, 4> m_fields{};
    // What the fields were last set to: a field being typed in counts with the others' values.
    std::array<qint64, 4> m_shown{};
};
