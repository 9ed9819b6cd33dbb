#pragma once

#include <QStyledItemDelegate>

class FileItem;

// Paints one listed file as a card: its selection box, a tile telling the kind of file, the
// name with the probe's outcome under it, and the re-analyse and remove buttons. A row is
// only painted, never a widget, so ten thousand files cost ten thousand small records, and a
// click is mapped to the part of the row under the pointer.
class FileListItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Part { none, checkBox, reanalyse, remove };

    explicit FileListItemDelegate(QObject *parent = nullptr);

    static constexpr int kRowHeight = 64;
    // Where a part sits in a row given the row's rectangle; empty for a part the row lacks.
    static QRect partRect(const QRect &row, Part part, const FileItem &file);
    static bool showsReanalyse(const FileItem &file);
    // The line under the name, as text: "분석 중...", the error's first line, or the details.
    static QString detailText(const FileItem &file);
    static QStringList detailItems(const FileItem &file);
    static QString accessibleText(const FileItem &file);

    // The turn of the loading spinners, advanced by the list while files are being probed.
    void setSpinnerAngle(int angle) { m_spinnerAngle = angle; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void toggleRequested(const QString &id);
    void reanalyseRequested(const QString &id);
    void removeRequested(const QString &id);

private:
    int m_spinnerAngle = 0;
};
