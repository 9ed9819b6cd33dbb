#pragma once

#include <QWidget>

class AppContext;

// The page of single edits on one file: trim, rotate and flip, resize, speed, merge.
class EditPage final : public QWidget
{
    Q_OBJECT

public:
    explicit EditPage(AppContext &context, QWidget *parent = nullptr);

    // Opens the file picker and makes the chosen file the current one.
    void openFile();

private:
    AppContext &m_context;
};
