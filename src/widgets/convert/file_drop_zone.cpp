/*
 * Collects media files for the conversion list and hands them on through filesChosen. A drop and a
 * list given by a caller both run through offer(), which keeps the accepted extensions, while
 * browse() asks the picker with the media filter. m_dragging is the state behind the look:
 * setDragging() changes it together with icon, title and button, and recolor() and paintEvent()
 * read it. Messages appear in a label inside the zone and go away by timer, or as soon as the next
 * attempt starts.
 */
#include "widgets/convert/file_drop_zone.h"

#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/media_files.h"
#include "widgets/common/theme.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMargin = 16;
constexpr qreal kRadius = 16;
constexpr int kErrorMillis = 3000;

// A drag is worth accepting when it carries at least one local file; the extension check
// waits for the drop, so that a refused file gets its message instead of a silent "no".
bool carriesLocalFiles(const QMimeData *data)
{
    // Text or an image dragged without any address ends here; after that a single local file among
    // several addresses is enough.
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}
} // namespace

FileDropZone::FileDropZone(QWidget *parent)
    : QFrame(parent)
    , m_icon(new IconLabel(QStringLiteral("add"), 40, this))
    , m_error(new QLabel(this))
    , m_title(new QLabel(this))
    , m_browse(new QPushButton(QStringLiteral("파일 찾아보기"), this))
    , m_hint(new QLabel(QStringLiteral("지원: MP4, MKV, AVI, MOV, MP3, AAC, FLAC 등"), this))
{
    setObjectName(QStringLiteral("fileDropZone"));
    setAccessibleName(QStringLiteral("파일 놓는 곳"));
    // Qt sends the drag events below only to a widget that accepts drops.
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    // The zone takes the focus by Tab as well as by click, which keyPressEvent() needs in order to
    // receive Enter and Space.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(120);

    m_error->setObjectName(QStringLiteral("dropZoneError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    // A label does not paint its own background by default; without this the tint that recolor()
    // puts in the Window role would not show.
    m_error->setAutoFillBackground(true);
    m_error->setContentsMargins(8, 4, 8, 4);
    m_error->hide();
    m_title->setObjectName(QStringLiteral("dropZoneTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_browse->setObjectName(QStringLiteral("dropZoneBrowse"));
    m_browse->setAccessibleName(m_browse->text());
    m_browse->setCursor(Qt::PointingHandCursor);
    m_hint->setObjectName(QStringLiteral("dropZoneHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_error, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_browse, 0, Qt::AlignHCenter);
    column->addWidget(m_hint);
    column->addStretch(1);

    // The button consumes its own clicks, so they do not also reach mouseReleaseEvent() and open a
    // second picker.
    connect(m_browse, &QPushButton::clicked, this, &FileDropZone::browse);
    // Gives the title its first text and sets the resting icon; the constructor leaves both to
    // this call.
    setDragging(false);
    recolor();
}

QString FileDropZone::errorText() const
{
    // isHidden() tells whether the label itself was hidden, so a message set while the zone's
    // window is not on screen still counts, which isVisible() would deny.
    return m_error->isHidden() ? QString() : m_error->text();
}

void FileDropZone::browse()
{
    clearError();
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 선택"),
                                                           mediafiles::pickerFilter(), true);
    // A failure is reported, while an empty choice without one ends silently, which keeps the
    // promise that filesChosen is never empty.
    if (picked.failure) {
        showError(QStringLiteral("파일 선택 중 오류: ") + *picked.failure);
        return;
    }
    if (!picked.paths.isEmpty())
        Q_EMIT filesChosen(picked.paths);
}

void FileDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // Leaving the event unaccepted tells Qt that the zone does not want this drag, and the zone
    // keeps its resting look.
    if (!carriesLocalFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void FileDropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesLocalFiles(event->mimeData()))
        event->acceptProposedAction();
}

void FileDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    QFrame::dragLeaveEvent(event);
}

void FileDropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to be taken back here.
    setDragging(false);
    QStringList local;
    if (event->mimeData()) {
        for (const QUrl &url : event->mimeData()->urls()) {
            // A web address or a remote share names nothing FFprobe could open here.
            if (url.isLocalFile())
                local << url.toLocalFile();
        }
    }
    // The drop counts as taken even when offer() then refuses every file; a drop without local
    // files reaches offer() as an empty list and shows the same message.
    event->acceptProposedAction();
    offer(local);
}

// One usable file is enough: of an accepted and a refused path only the first is sent on and no
// message appears. The error is kept for a list that leaves nothing, including an empty one.
void FileDropZone::offer(const QStringList &paths)
{
    clearError();
    QStringList accepted;
    for (const QString &path : paths) {
        if (mediafiles::isAccepted(path))
            accepted << path;
    }
    if (accepted.isEmpty()) {
        showError(QStringLiteral("지원되지 않는 파일 형식입니다"));
        return;
    }
    Q_EMIT filesChosen(accepted);
}

void FileDropZone::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that got the press also gets the release, wherever the pointer is by then, so
    // moving off the zone before letting go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        browse();
    QFrame::mouseReleaseEvent(event);
}

void FileDropZone::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        browse();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The one place that writes m_dragging after construction. update() is needed because the frame
// and fill are painted from the flag, not held by a child widget.
void FileDropZone::setDragging(bool dragging)
{
    m_dragging = dragging;
    m_icon->setIconName(dragging ? QStringLiteral("file_download") : QStringLiteral("add"));
    m_title->setText(dragging ? QStringLiteral("파일을 놓으세요") : QStringLiteral("파일을 여기에 드래그하거나"));
    m_browse->setVisible(!dragging);
    recolor();
    update();
}

// The zone is the timer's context object, so a zone deleted before the time is up is not called
// any more.
void FileDropZone::showError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
    // Each message has a timer of its own and none is cancelled: a second error shown soon
    // after a first goes when the first one's time is up.
    QTimer::singleShot(kErrorMillis, this, [this] { clearError(); });
}

void FileDropZone::clearError()
{
    m_error->clear();
    m_error->hide();
}

void FileDropZone::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The roles set by recolor() are fixed in each child's palette and no longer follow the
    // parent's, so they must be set again when the theme changes.
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void FileDropZone::recolor()
{
    const theme::Colors &c = theme::colors(palette());
    m_icon->setColor(m_dragging ? c.accent : c.muted);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, m_dragging ? c.accent : c.text);
    m_title->setPalette(title);
    QPalette error = m_error->palette();
    error.setColor(QPalette::Window, theme::Colors::tint(c.error, 0.12));
    error.setColor(QPalette::WindowText, c.error);
    m_error->setPalette(error);
    QPalette hint = m_hint->palette();
    hint.setColor(QPalette::WindowText, c.muted);
    m_hint->setPalette(hint);
}

void FileDropZone::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_dragging ? 2.0 : 1.0;
    // A stroke lies half on each side of its path. Moving the box in by half the pen, 1 pixel for
    // the 2-pixel pen and 0.5 for the 1-pixel one, keeps the outer half inside the widget.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, m_dragging ? theme::Colors::tint(c.accent, 0.06) : c.card);
    QPen frame(m_dragging ? c.accent : theme::Colors::tint(c.outline, 0.6), pen);
    if (!m_dragging)
        frame.setStyle(Qt::DashLine);
    painter.setPen(frame);
    painter.drawPath(shape);
    if (theme::showsFocusRing(this)) {
        painter.setPen(QPen(c.accent, 2.0));
        // Lowering the radius by the same 3 pixels as the inset, from 16 to 13, keeps the ring's
        // corners parallel to the frame's.
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
}
