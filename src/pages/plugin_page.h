#pragma once

#include <QWidget>

class AppContext;

// Shown in the main window's "확장 기능" dialog.
class PluginPage final : public QWidget
{
    Q_OBJECT

public:
    explicit PluginPage(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
