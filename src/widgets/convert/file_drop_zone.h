#pragma once

#include <QFrame>
#include <QStringList>

class IconLabel;
class QLabel;
class QPushButton;

// A framed area that takes media files dragged from a file manager, or opens a picker when
// clicked. Only local files with a media extension pass; whoever placed the zone receives
// them through filesChosen.
class FileDropZone final : public QFrame
{
    Q_OBJECT

public:
    explicit FileDropZone(QWidget *parent = nullptr);

    bool isDragging() const { return m_dragging; }
    QString errorText() const;

    // Opens the multi-file picker; the same as a click on the zone.
    void browse();
    // Files that came from elsewhere (the command line, another start of the program), taken
    // as a drop of them would be: only media files pass, and when none does the zone says so.
    void offer(const QStringList &paths);

Q_SIGNALS:
    // Never empty.
    void filesChosen(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setDragging(bool dragging);
    void showError(const QString &text);
    void clearError();
    void recolor();

    IconLabel *m_icon;
    QLabel *m_error;
    QLabel *m_title;
    QPushButton *m_browse;
    QLabel *m_hint;
    bool m_dragging = false;
};
