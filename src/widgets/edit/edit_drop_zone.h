#pragma once

#include <QWidget>

class IconLabel;
class Notice;
class QLabel;
class QPushButton;

// The edit page's file drop zone: a framed area that takes media files dragged from the
// desktop, or opens the file picker when clicked, and hands the accepted paths on. Dropped
// files are checked against the media extensions; a drop with none of them, or a picker that
// fails, is explained inside the zone for three seconds.
class EditDropZone final : public QWidget
{
    Q_OBJECT

public:
    // `multiple`: whether the picker lets the user choose several files.
    explicit EditDropZone(bool multiple, QWidget *parent = nullptr);

    bool isDragging() const { return m_dragging; }
    QString errorText() const;
    void setErrorDuration(int milliseconds) { m_errorDuration = milliseconds; }

    void browse();

Q_SIGNALS:
    // Never empty; in drop order, or in the picker's order.
    void filesChosen(const QStringList &paths);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDragging(bool dragging);
    void showError(const QString &text);
    void clearError();

    bool m_multiple;
    bool m_dragging = false;
    int m_errorDuration = 3000;
    quint64 m_errorSerial = 0;
    IconLabel *m_icon;
    Notice *m_error;
    QLabel *m_title;
    QPushButton *m_browse;
    QLabel *m_hint;
};
