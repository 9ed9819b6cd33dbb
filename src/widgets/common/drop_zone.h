#pragma once

#include <QFrame>
#include <QStringList>

class IconLabel;
class Notice;
class QLabel;
class QPushButton;

// The one place files come in by hand: a framed area that takes media files dragged from a
// file manager, or opens the file picker when clicked or activated from the keyboard. Only
// local files with a media extension pass; a drop with none of them, or a picker that fails,
// is explained inside the zone for three seconds. The convert page, its file list, the edit
// page and the merge tab each place one. A compact zone is one line high, for a page that
// already lists files.
class DropZone final : public QFrame
{
    Q_OBJECT

public:
    enum class Picker { single, multiple };

    explicit DropZone(Picker picker, QWidget *parent = nullptr);

    bool isDragging() const { return m_dragging; }
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    QString errorText() const;
    void setErrorDuration(int milliseconds) { m_errorDuration = milliseconds; }

    // Opens the picker; the same as a click on the zone.
    void browse();
    // Files that came from elsewhere (the command line, another start of the program), taken
    // as a drop of them would be: only media files pass, and when none does the zone says so.
    void offer(const QStringList &paths);

Q_SIGNALS:
    // Never empty; in drop order, or in the picker's order.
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
    void arrange();
    void showParts();
    void setDragging(bool dragging);
    void showError(const QString &text);
    void clearError();
    void recolor();

    Picker m_picker;
    bool m_compact = false;
    bool m_dragging = false;
    int m_errorDuration = 3000;
    quint64 m_errorSerial = 0;
    IconLabel *m_icon;
    Notice *m_error;
    QLabel *m_title;
    QPushButton *m_browse;
    QLabel *m_hint;
};
