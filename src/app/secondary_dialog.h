#pragma once

#include <QDialog>

// A modal dialog around a page: a header row with the title and a close button (✕), and the
// page in a body of 1060 × 680 (at most 1100 × 760, smaller on a smaller screen). Esc closes it.
class WindowsSecondaryDialog final : public QDialog
{
    Q_OBJECT

public:
    WindowsSecondaryDialog(const QString &title, QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }

private:
    QWidget *m_page;
};
