/*
 * Builds one row of the merge list and fills it from a model index. The constructor lays out the
 * widgets once, and bind() then writes whatever depends on the file, so the same row can be bound
 * again to another index. The path that bind() stores is the one the remove button later emits.
 * The picture and the film symbol take turns in one slot of equal size.
 */
#include "widgets/edit/merge_row.h"

#include "widgets/common/icon_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/rows/elided_label.h"
#include "widgets/common/theme.h"
#include "widgets/edit/merge_list_model.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

MergeRow::MergeRow(QWidget *parent)
    : RowWidget(parent)
    , m_handle(new IconButton(QStringLiteral("drag_indicator"), QStringLiteral("끌어서 순서 바꾸기 (Alt+↑/↓)"), this))
    , m_picture(new QLabel(this))
    , m_name(new ElidedLabel(this))
    , m_position(new QLabel(this))
    , m_remove(new IconButton(QStringLiteral("close"), QStringLiteral("병합 목록에서 제거"), this))
{
    setObjectName(QStringLiteral("mergeRow"));
    m_handle->setObjectName(QStringLiteral("mergeRowHandle"));
    m_handle->setCursor(Qt::OpenHandCursor);
    m_name->setObjectName(QStringLiteral("mergeRowName"));
    m_position->setObjectName(QStringLiteral("mergeRowPosition"));
    m_remove->setObjectName(QStringLiteral("mergeRowRemove"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 8, 10, 8);
    layout->setSpacing(10);
    layout->addWidget(m_handle);
    m_film = new IconLabel(QStringLiteral("movie"), 22, this);
    m_film->setFixedSize(48, 36); // the picture's box, so names line up with and without one
    layout->addWidget(m_film);
    m_picture->setObjectName(QStringLiteral("mergeRowPicture"));
    m_picture->setFixedSize(48, 36);
    m_picture->setScaledContents(false);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->hide();
    layout->addWidget(m_picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(m_name);
    texts->addWidget(m_position);
    layout->addLayout(texts, 1);
    layout->addWidget(m_remove);

    QFont small = m_position->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    m_position->setFont(small);
    m_position->setForegroundRole(QPalette::PlaceholderText);
    // The lambda reads m_path when the click comes, so the signal names the file bound last.
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_path); });
    recolor();
}

void MergeRow::changeEvent(QEvent *event)
{
    // The film symbol is given a fixed colour, which would stay that of the old palette if it were
    // not set again here.
    if (event->type() == QEvent::PaletteChange)
        recolor();
    RowWidget::changeEvent(event);
}

void MergeRow::recolor()
{
    // The film symbol of the file card, so the list reads as the same kind of thing.
    m_film->setColor(theme::colors(palette()).accent);
}

void MergeRow::bind(const QModelIndex &index)
{
    m_path = index.data(MergeListModel::PathRole).toString();
    const QString name = index.data(Qt::DisplayRole).toString();
    m_name->setFullText(name);
    const QString thumbnail = index.data(MergeListModel::ThumbnailRole).toString();
    QPixmap picture;
    // A missing or unreadable thumbnail leaves the pixmap null, which brings back the film symbol
    // below. The box is scaled to device pixels: at a ratio of 2 it is 96×72, so a 1920×1080
    // picture becomes 96×54 and is shown as 48×27.
    if (!thumbnail.isEmpty() && picture.load(thumbnail))
        picture = picture.scaled(m_picture->size() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    picture.setDevicePixelRatio(devicePixelRatioF());
    m_picture->setPixmap(picture);
    m_picture->setVisible(!picture.isNull());
    m_film->setVisible(picture.isNull());
    m_name->setToolTip(m_path);
    const QString details = index.data(MergeListModel::DetailsRole).toString();
    // Rows count from 0 and places from 1. The details are filled in last, so a percent sign in
    // them is not taken for a placeholder.
    m_position->setText(details.isEmpty() ? QStringLiteral("%1번째").arg(index.row() + 1)
                                          : QStringLiteral("%1번째 · %2").arg(index.row() + 1).arg(details));
    // Each button says which file it acts on, so a screen reader's list of buttons makes sense.
    m_remove->setAccessibleName(QStringLiteral("병합 목록에서 제거: %1").arg(name));
    m_handle->setAccessibleName(QStringLiteral("순서 바꾸기: %1 (Alt+↑/↓)").arg(name));
    // Reads the text of m_position, so it has to come after that text is set. Passing both
    // arguments in one call keeps a "%2" in a file name as it is.
    setAccessibleName(QStringLiteral("%1, %2").arg(name, m_position->text()));
}

QWidget *MergeRow::dragHandle()
{
    return m_handle;
}
