#pragma once

#include <QWidget>

class AppContext;

// Shown in the main window's "배치 작업" dialog.
class QueuePage final : public QWidget
{
    Q_OBJECT

public:
    explicit QueuePage(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
