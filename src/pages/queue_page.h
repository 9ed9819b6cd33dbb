#pragma once

#include "models/enums.h"

#include <QWidget>

#include <optional>

class AppContext;
class QLabel;
class QStackedWidget;
class QueueFilterTabs;
class QueueHeader;
class QueueProvider;
class RowListView;
class TaskListModel;

// The content of the "배치 작업" dialog: the queue's tasks as a batch, with its overall state,
// a status filter and the tasks' cards. Waiting tasks can be put in another order by dragging
// (or Alt+↑/↓). Made anew each time the dialog opens.
class QueuePage final : public QWidget
{
    Q_OBJECT

public:
    explicit QueuePage(AppContext &context, QWidget *parent = nullptr);

    void refresh();
    // The filter the tabs show. It starts at "전체" even when the state still filters from an
    // earlier opening of the dialog, so tabs and list may disagree until a tab is tapped.
    const std::optional<TaskStatus> &selectedFilter() const { return m_selectedFilter; }

    RowListView &list() const { return *m_list; }

private:
    void chooseFilter(std::optional<TaskStatus> filter);
    void onMoveRequested(int from, int slot);

    QueueProvider &m_queue;
    std::optional<TaskStatus> m_selectedFilter;
    QStackedWidget *m_views;
    QueueHeader *m_header;
    QueueFilterTabs *m_tabs;
    TaskListModel *m_model;
    RowListView *m_list;
    QLabel *m_noMatch;
};
