#include "widgets/queue/queue_filter_tabs.h"

#include "widgets/common/option_chip.h"
#include "widgets/common/choice_accessibility.h"

#include <QHBoxLayout>

QueueFilterTabs::QueueFilterTabs(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("queueFilterTabs"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 8);
    row->setSpacing(8);
    const std::pair<QString, std::optional<TaskStatus>> tabs[] = {
        {QStringLiteral("전체"), std::nullopt},        {QStringLiteral("대기"), TaskStatus::queued},
        {QStringLiteral("진행"), TaskStatus::running}, {QStringLiteral("완료"), TaskStatus::completed},
        {QStringLiteral("실패"), TaskStatus::failed},
    };
    const char *names[] = {"filterAll", "filterQueued", "filterRunning", "filterCompleted", "filterFailed"};
    int i = 0;
    for (const auto &[label, status] : tabs) {
        auto *chip = new OptionChip(label, this);
        chip->setObjectName(QString::fromLatin1(names[i++]));
        chip->setAccessibleName(label);
        choiceaccessibility::mark(chip, choiceaccessibility::Kind::pageTab);
        row->addWidget(chip);
        m_tabs.append({chip, status});
        connect(chip, &QAbstractButton::clicked, this, [this, status = status] {
            // The chip toggled itself; what it shows is the owner's to decide.
            setSelected(m_selected);
            Q_EMIT filterRequested(status == m_selected ? std::nullopt : status);
        });
    }
    row->addStretch(1);
    setSelected(std::nullopt);
}

void QueueFilterTabs::setSelected(std::optional<TaskStatus> filter)
{
    m_selected = filter;
    for (const auto &[chip, status] : std::as_const(m_tabs))
        chip->setChecked(status == filter);
}
