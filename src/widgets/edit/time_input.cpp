#include "widgets/edit/time_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr std::array<qint64, 4> kUnitMillis{3'600'000, 60'000, 1000, 1};
constexpr qint64 kLargestPart = 999'999'999;

QString twoDigits(qint64 value)
{
    // Negative parts (a negative start) keep their sign in front of the padding: -5, -05 would
    // read as a different number.
    return value < 0 ? QString::number(value) : QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString digits(int field, qint64 value)
{
    if (field < 3 || value < 0)
        return twoDigits(value);
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}
} // namespace

TimeInput::TimeInput(const QString &label, const QString &objectPrefix, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectPrefix);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(label, this);
    column->addWidget(title);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    const std::array<QString, 4> placeholders{QStringLiteral("시"), QStringLiteral("분"), QStringLiteral("초"),
                                              QStringLiteral("밀리초")};
    const std::array<QString, 4> names{QStringLiteral("Hours"), QStringLiteral("Minutes"), QStringLiteral("Seconds"),
                                       QStringLiteral("Millis")};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            row->addWidget(new QLabel(i == 3 ? QStringLiteral(".") : QStringLiteral(":"), this));
        auto *field = new QLineEdit(this);
        field->setObjectName(objectPrefix + names[i]);
        field->setPlaceholderText(placeholders[i]);
        field->setAccessibleName(label + QLatin1Char(' ') + placeholders[i]);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(i == 3 ? 58 : 50);
        field->setText(i == 3 ? QStringLiteral("000") : QStringLiteral("00"));
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { onEdited(i, text); });
        // Left with text it cannot read (emptied, a letter), the field shows the time in force
        // again rather than pretending something else was taken.
        connect(field, &QLineEdit::editingFinished, this, [this, i] {
            bool parses = false;
            m_fields[i]->text().trimmed().toLongLong(&parses);
            if (!parses)
                m_fields[i]->setText(digits(i, m_shown[i]));
        });
        m_fields[i] = field;
        row->addWidget(field);
    }
    row->addStretch(1);
    column->addLayout(row);
    title->setBuddy(m_fields[0]);
}

std::array<qint64, 4> TimeInput::parts(std::chrono::microseconds duration)
{
    const qint64 millis = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    const qint64 whole = millis / 1000;
    return {whole / 3600, (whole / 60) % 60, whole % 60, millis % 1000};
}

void TimeInput::setDuration(std::chrono::microseconds duration)
{
    m_shown = parts(duration);
    for (int i = 0; i < 4; ++i) {
        // A field the user has just emptied, to type a new number, stays empty while an edit's
        // progress refreshes the page; it is refilled once it holds a number again.
        bool parses = false;
        m_fields[i]->text().trimmed().toLongLong(&parses);
        if (m_fields[i]->hasFocus() && !parses)
            continue;
        const QString shown = digits(i, m_shown[i]);
        if (m_fields[i]->text() != shown)
            m_fields[i]->setText(shown);
    }
}

QString TimeInput::text() const
{
    return m_fields[0]->text() + QStringLiteral(" : ") + m_fields[1]->text() + QStringLiteral(" : ")
        + m_fields[2]->text() + QLatin1Char('.') + m_fields[3]->text();
}

void TimeInput::onEdited(int field, const QString &text)
{
    bool parsed = false;
    const qint64 typed = text.trimmed().toLongLong(&parsed);
    // An emptied field or a stray letter leaves the duration as it was; so does a number too
    // long for any media, which could not be counted in microseconds.
    if (!parsed || qAbs(typed) > kLargestPart)
        return;
    qint64 total = 0;
    for (int i = 0; i < 4; ++i)
        total += (i == field ? typed : m_shown[i]) * kUnitMillis[i];
    Q_EMIT durationEdited(std::chrono::milliseconds{total});
}
