#pragma once

#include "models/enums.h"

#include <QList>
#include <QWidget>

#include <optional>

class ChipRow;

// The status filter of the batch overview: "전체" and four statuses. Tapping the chosen tab
// again goes back to "전체". The tabs show only what they are told: the owner decides what is
// chosen.
class QueueFilterTabs final : public QWidget
{
    Q_OBJECT

public:
    explicit QueueFilterTabs(QWidget *parent = nullptr);

    void setSelected(std::optional<TaskStatus> filter);
    const std::optional<TaskStatus> &selected() const { return m_selected; }

Q_SIGNALS:
    // The filter the user asked for by tapping a tab; absent for all tasks.
    void filterRequested(std::optional<TaskStatus> filter);

private:
    ChipRow *m_row;
    QList<std::optional<TaskStatus>> m_statuses; // one a tab, in the row's order
    std::optional<TaskStatus> m_selected;
};
