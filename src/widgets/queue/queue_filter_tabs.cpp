/*
 * Offers the status filters as a row of chips and turns a tap into a request. A tap changes no
 * state here: the listener of filterRequested() has to call setSelected() for the choice to take
 * effect.
 */
#include "widgets/queue/queue_filter_tabs.h"

#include "widgets/common/chip_row.h"

#include <QHBoxLayout>

QueueFilterTabs::QueueFilterTabs(QWidget *parent)
    : QWidget(parent)
    , m_row(new ChipRow(this, choiceaccessibility::Kind::pageTab, ChipRow::Flow::line))
{
    setObjectName(QStringLiteral("queueFilterTabs"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 8);
    layout->addWidget(m_row);
    m_row->setFilled(true);
    const std::pair<QString, std::optional<TaskStatus>> tabs[] = {
        {QStringLiteral("전체"), std::nullopt},        {QStringLiteral("대기"), TaskStatus::queued},
        {QStringLiteral("진행"), TaskStatus::running}, {QStringLiteral("완료"), TaskStatus::completed},
        {QStringLiteral("실패"), TaskStatus::failed},
    };
    // Runs parallel to the tabs above, so both lists must keep the same order and length.
    const char *names[] = {"filterAll", "filterQueued", "filterRunning", "filterCompleted", "filterFailed"};
    int i = 0;
    for (const auto &[label, status] : tabs) {
        m_row->addChip(label, QString::fromLatin1(names[i++]));
        m_statuses.append(status);
    }
    connect(m_row, &ChipRow::chosen, this, [this](int index) {
        const std::optional<TaskStatus> status = m_statuses[index];
        // With "완료" selected, tapping it again requests no filter, while tapping "실패" requests
        // failed.
        Q_EMIT filterRequested(status == m_selected ? std::nullopt : status);
    });
    setSelected(std::nullopt);
}

void QueueFilterTabs::setSelected(std::optional<TaskStatus> filter)
{
    m_selected = filter;
    // An absent filter is itself an entry, found at index 0; a status without a tab would give -1.
    m_row->setCurrentIndex(static_cast<int>(m_statuses.indexOf(filter)));
}
