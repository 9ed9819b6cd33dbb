/*
 * Draws a listed file as a card and turns clicks and tooltip requests on it into actions, all from
 * one piece of geometry. Painting, click handling and tooltips ask partRect where the box and the
 * buttons are, so what is drawn and what reacts to the pointer stay in step. The record behind a
 * row comes from fileAt, and the list model calls the static text functions too, for its own
 * tooltip and accessible text. A click changes nothing here: it leaves as a signal carrying the
 * file's id. The one piece of state is the spinner angle, set from outside and read while
 * painting.
 */
#include "widgets/convert/file_list_item.h"

#include "models/file_item.h"
#include "widgets/common/icons.h"
#include "widgets/common/theme.h"
#include "widgets/convert/file_list_model.h"
#include "widgets/convert/media_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QToolTip>

namespace {
constexpr int kCardMargin = 3;
constexpr int kPadding = 10;
constexpr int kCheckSize = 22;
constexpr int kTileWidth = 56;
constexpr int kTileHeight = 42;
constexpr int kButtonSize = 30;
constexpr int kRowGap = 10;

// Null for an index of another model class (a proxy's index included), for an invalid index, and
// for a row past the end, so callers have one pointer to test. The pointer leads into the model's
// own list and holds only until that list changes.
const FileItem *fileAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const FileListModel *>(index.model());
    return model && index.row() < model->rowCount() ? &model->item(index.row()) : nullptr;
}

struct Kind
{
    QString icon;
    QColor color;
};

// The row's picture from the cache folder, read once and kept in the pixmap cache (which
// bounds the memory the pictures of a long list take).
QPixmap thumbnailPixmap(const QString &path)
{
    if (path.isEmpty())
        return {};
    QPixmap picture;
    const QString key = QStringLiteral("thumbnail:") + path;
    // A picture that fails to load is not inserted, so it is tried again at the next paint; the
    // null pixmap returned makes paint fall back to the icon tile.
    if (!QPixmapCache::find(key, &picture) && picture.load(path))
        QPixmapCache::insert(key, picture);
    return picture;
}

// The order decides: an error wins over whatever else is known of the file, and a file that is
// neither audio nor video gets the plain file icon.
Kind kindOf(const FileItem &file, const theme::Colors &c)
{
    if (file.error())
        return {QStringLiteral("error"), c.error};
    if (file.isAudioOnly())
        return {QStringLiteral("music_note"), c.warning};
    if (file.isVideo())
        return {QStringLiteral("movie"), c.accent};
    return {QStringLiteral("insert_drive_file"), c.muted};
}

QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

} // namespace

FileListItemDelegate::FileListItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Also true while a first probe is still running, as there is no media info yet. partRect relies
// on this to give the button a place or none.
bool FileListItemDelegate::showsReanalyse(const FileItem &file)
{
    return file.error() || !file.mediaInfo();
}

// The buttons are counted from the card's right edge. In a row 400 wide starting at x = 0 the card
// spans 3 to 396, remove 357 to 386 and re-analyse 324 to 353, which leaves 3 pixels between the
// two. QRect::right() is the last pixel inside, hence the + 1 that makes the outer padding exactly
// 10.
QRect FileListItemDelegate::partRect(const QRect &row, Part part, const FileItem &file)
{
    const QRect card = row.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    const int middle = card.center().y();
    switch (part) {
    case Part::checkBox:
        return {card.left() + kPadding, middle - kCheckSize / 2, kCheckSize, kCheckSize};
    case Part::remove:
        return {card.right() - kPadding - kButtonSize + 1, middle - kButtonSize / 2, kButtonSize, kButtonSize};
    case Part::reanalyse:
        // An empty rectangle is not valid and contains no point, so a row without this button
        // reserves no room for it and takes no click there.
        if (!showsReanalyse(file))
            return {};
        return {card.right() - kPadding - 2 * kButtonSize - 2, middle - kButtonSize / 2, kButtonSize, kButtonSize};
    case Part::none:
        break;
    }
    return {};
}

// Ordered so that the leading items matter most, since paint drops from the end what does not fit.
// A 187-second video at 29.97 frames per second gives its dimensions, codec, "3:07", size and
// "30.0 fps"; a file without video gives duration and size alone, and one without media info an
// empty list.
QStringList FileListItemDelegate::detailItems(const FileItem &file)
{
    QStringList items;
    const MediaInfo *info = file.mediaInfo();
    if (!info)
        return items;
    const auto &video = info->video;
    if (video) {
        items << QStringLiteral("%1×%2").arg(video->width).arg(video->height);
        items << video->codecName.toUpper();
    }
    items << mediatext::clock(info->duration) << mediatext::fileSize(info->fileSize);
    if (video && video->frameRate > 0)
        items << QStringLiteral("%1 fps").arg(video->frameRate, 0, 'f', 1);
    return items;
}

QString FileListItemDelegate::detailText(const FileItem &file)
{
    // Loading is tested first, so a failed file that is being probed again shows the progress text
    // instead of its old error.
    if (file.isLoading())
        return QStringLiteral("분석 중...");
    if (file.error())
        return firstLine(*file.error());
    return detailItems(file).join(QStringLiteral("  "));
}

QString FileListItemDelegate::accessibleText(const FileItem &file)
{
    QString text = file.fileName();
    const QString detail = detailText(file);
    if (!detail.isEmpty())
        text += QStringLiteral(", ") + detail;
    text += file.isSelected() ? QStringLiteral(", 선택됨") : QStringLiteral(", 선택 안 됨");
    if (showsReanalyse(file) && !file.isLoading())
        text += QStringLiteral(", F5 키로 다시 분석");
    return text;
}

QSize FileListItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

void FileListItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FileItem *file = fileAt(index);
    if (!file)
        return;
    const theme::Colors &c = theme::colors(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The extra half pixel puts the outline on pixel centres, so a line one pixel wide stays sharp
    // under antialiasing instead of smearing over two.
    const QRectF card
        = QRectF(option.rect).adjusted(kCardMargin + 0.5, kCardMargin + 0.5, -kCardMargin - 0.5, -kCardMargin - 0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(shape, hovered ? c.subtleFill : c.card);
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active);
    painter->setPen(QPen(focused ? c.accent : c.divider, focused ? 1.5 : 1.0));
    painter->drawPath(shape);

    const QRect check = partRect(option.rect, Part::checkBox, *file);
    icons::paint(*painter, check,
                 file->isSelected() ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                 file->isSelected() ? c.accent : c.muted);

    const Kind kind = kindOf(*file, c);
    const QRectF tile(check.right() + kRowGap, card.center().y() - kTileHeight / 2.0, kTileWidth, kTileHeight);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, 8, 8);
    const QPixmap picture = thumbnailPixmap(index.data(FileListModel::thumbnailRole).toString());
    if (!picture.isNull() && !file->error()) {
        // The frame fills the tile, cut to its shape; black behind a frame of another shape.
        painter->fillPath(tileShape, Qt::black);
        painter->setClipPath(tileShape, Qt::IntersectClip);
        // Scaled until both sides cover the tile: a 160×90 picture becomes about 74.7×42 in the
        // 56×42 tile, and the clip cuts some 9 pixels off its left and right.
        const QSizeF fitted = QSizeF(picture.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter->drawPixmap(QRectF(tile.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), picture,
                            QRectF(picture.rect()));
        // The name, the details and the buttons lie outside the tile, so they would be cut away if
        // the clip stayed on.
        painter->setClipping(false);
    } else {
        painter->fillPath(tileShape, theme::Colors::tint(kind.color, 0.12));
        icons::paint(*painter, QRectF(tile.center() - QPointF(12, 12), QSizeF(24, 24)), kind.icon, kind.color);
    }

    const QRect reanalyse = partRect(option.rect, Part::reanalyse, *file);
    const QRect remove = partRect(option.rect, Part::remove, *file);
    const int textLeft = static_cast<int>(tile.right()) + kRowGap;
    const int textRight = (reanalyse.isValid() ? reanalyse.left() : remove.left()) - kRowGap;
    const int textWidth = std::max(0, textRight - textLeft);

    QFont nameFont = option.font;
    nameFont.setWeight(QFont::DemiBold);
    const QFontMetrics nameMetrics(nameFont);
    const int nameTop = static_cast<int>(card.center().y()) - nameMetrics.height() - 1;
    painter->setFont(nameFont);
    painter->setPen(c.text);
    painter->drawText(QRect(textLeft, nameTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(file->fileName(), Qt::ElideRight, textWidth));

    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.88);
    const QFontMetrics smallMetrics(small);
    painter->setFont(small);
    const QRect line(textLeft, static_cast<int>(card.center().y()) + 3, textWidth, smallMetrics.height());
    int x = line.left();
    if (file->isLoading() || file->error()) {
        const int size = 12;
        const QRect mark(x, line.center().y() - size / 2, size, size);
        if (file->isLoading()) {
            painter->setPen(QPen(c.accent, 2.0, Qt::SolidLine, Qt::RoundCap));
            // Qt measures arcs in sixteenths of a degree, counter-clockwise; the minus sign makes
            // a growing angle turn clockwise, and a span of 270 degrees leaves a quarter of the
            // ring open.
            painter->drawArc(QRectF(mark).adjusted(1, 1, -1, -1), -m_spinnerAngle * 16, 270 * 16);
        } else {
            icons::paint(*painter, mark, QStringLiteral("error"), c.error);
        }
        x += size + 6;
        painter->setPen(file->error() && !file->isLoading() ? c.error : c.muted);
        const int width = std::max(0, line.right() - x);
        painter->drawText(QRect(x, line.top(), width, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(detailText(*file), Qt::ElideRight, width));
    } else {
        painter->setPen(c.muted);
        for (const QString &item : detailItems(*file)) {
            const int width = smallMetrics.horizontalAdvance(item);
            if (x + width > line.right())
                break; // a narrow list shows the leading details whole rather than all of them cut
            painter->drawText(QRect(x, line.top(), width + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, item);
            x += width + 12;
        }
    }

    if (reanalyse.isValid())
        icons::paint(*painter, QRectF(reanalyse).adjusted(6, 6, -6, -6), QStringLiteral("refresh"), c.muted);
    icons::paint(*painter, QRectF(remove).adjusted(6, 6, -6, -6), QStringLiteral("close"), c.muted);
    painter->restore();
}

// Acts on the release of the left button. True tells the view that a part took the click; a
// release elsewhere on the card gives false and is left to the view.
bool FileListItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const FileItem *file = fileAt(index);
    if (!file || mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    // Copied: a handler may change the list, and with it the record this points into.
    const QString id = file->id();
    // Each branch returns straight after its signal, so the record is not read again once a
    // handler may have changed the list.
    if (partRect(option.rect, Part::checkBox, *file).contains(at)) {
        Q_EMIT toggleRequested(id);
        return true;
    }
    if (partRect(option.rect, Part::reanalyse, *file).contains(at)) {
        Q_EMIT reanalyseRequested(id);
        return true;
    }
    if (partRect(option.rect, Part::remove, *file).contains(at)) {
        Q_EMIT removeRequested(id);
        return true;
    }
    return false;
}

// The two buttons are bare icons, so they get tooltips of their own. Elsewhere the base class
// shows the model's tooltip text, also where the re-analyse button would be in a row that lacks
// it.
bool FileListItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    const FileItem *file = fileAt(index);
    if (file && event->type() == QEvent::ToolTip) {
        if (partRect(option.rect, Part::reanalyse, *file).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("다시 분석"), view);
            return true;
        }
        if (partRect(option.rect, Part::remove, *file).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("제거"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
