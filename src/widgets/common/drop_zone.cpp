/*
 * Gathers media files from drops, the picker and direct calls, and passes them on through
 * filesChosen. Dropped and offered paths go through offer, which filters by type, while picked
 * paths go out as the picker returned them. Three pieces of state decide the look: the compact
 * flag, the dragging flag and whether the error notice is hidden. arrange rebuilds the layout from
 * them and then calls showParts, so a change to the notice has to be followed by arrange. Showing
 * and clearing errors share one serial, which lets an old timer recognise that its error is gone.
 */
#include "widgets/common/drop_zone.h"

#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/media_files.h"
#include "widgets/common/notice.h"
#include "widgets/common/theme.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMargin = 16;
constexpr qreal kRadius = 16;

// A drag is worth accepting when it carries at least one local file; the extension check
// waits for the drop, so that a refused file gets its message instead of a silent "no".
bool carriesLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}
} // namespace

DropZone::DropZone(Picker picker, QWidget *parent)
    : QFrame(parent)
    , m_picker(picker)
    , m_icon(new IconLabel(QStringLiteral("add"), 40, this))
    , m_error(new Notice(Notice::Kind::error, this))
    , m_title(new QLabel(this))
    , m_browse(new QPushButton(QStringLiteral("파일 찾아보기"), this))
    , m_hint(new QLabel(QStringLiteral("지원: MP4, MKV, AVI, MOV, MP3, AAC, FLAC 등"), this))
{
    setObjectName(QStringLiteral("dropZone"));
    setAccessibleName(QStringLiteral("파일 놓는 곳"));
    setAccessibleDescription(QStringLiteral("Enter 또는 Space로 파일 선택"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);

    m_error->setObjectName(QStringLiteral("dropZoneError"));
    // Hidden explicitly, because Qt shows a child along with its parent unless the child was told
    // to hide.
    m_error->hide();
    m_title->setObjectName(QStringLiteral("dropZoneTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_browse->setObjectName(QStringLiteral("dropZoneBrowse"));
    m_browse->setAccessibleName(m_browse->text());
    m_browse->setCursor(Qt::PointingHandCursor);
    m_hint->setObjectName(QStringLiteral("dropZoneHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    QFont small = m_hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.92);
    m_hint->setFont(small);

    connect(m_browse, &QPushButton::clicked, this, &DropZone::browse);
    arrange();
    // Not redundant although the flag is already false: this call gives the title its first text
    // and sets the first colours.
    setDragging(false);
}

void DropZone::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    arrange();
}

// A full zone stacks its parts in the middle; a compact one puts them on one line, where an
// error takes the place of the title and the button for its three seconds.
void DropZone::arrange()
{
    // A widget refuses a second layout while it still has one, so the old one goes first. The
    // parts survive because the zone is their parent, not the layout. On the first call there is
    // no layout and the delete does nothing.
    delete layout();
    if (m_compact) {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(14, 4, 14, 4);
        line->setSpacing(10);
        line->addWidget(m_icon);
        line->addWidget(m_error, 1);
        line->addWidget(m_title);
        line->addWidget(m_browse);
        // The spare width goes to the notice while it shows, through its own stretch of 1, and
        // otherwise to this trailing space. The choice is fixed when the line is built, so showing
        // or hiding the notice needs a new arrange.
        line->addStretch(m_error->isHidden() ? 1 : 0);
        m_icon->setFixedSize(24, 24);
        setFixedHeight(46);
    } else {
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
        m_icon->setFixedSize(40, 40);
        // Both limits are set because the compact branch fixes the height at 46 through minimum
        // and maximum alike; leaving either would keep the zone from growing back.
        setMinimumHeight(120);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    showParts();
}

// Which parts show follows from three facts: compact or not, dragging or not, an error or not.
void DropZone::showParts()
{
    // isHidden reads the notice's own flag; isVisible would also be false whenever the zone's
    // window is not on screen.
    const bool erringOnOneLine = m_compact && !m_error->isHidden();
    m_hint->setVisible(!m_compact);
    m_title->setVisible(!erringOnOneLine);
    m_browse->setVisible(!m_dragging && !erringOnOneLine);
}

QString DropZone::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void DropZone::browse()
{
    clearError();
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 선택"),
                                                           mediafiles::pickerFilter(), m_picker == Picker::multiple);
    if (picked.failure) {
        showError(QStringLiteral("파일 선택 중 오류: ") + *picked.failure);
        return;
    }
    // A cancelled picker returns no paths, and staying silent then keeps the promise that
    // filesChosen is never empty.
    if (!picked.paths.isEmpty())
        Q_EMIT filesChosen(picked.paths);
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesLocalFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void DropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesLocalFiles(event->mimeData()))
        event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    QFrame::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight has to end here.
    setDragging(false);
    QStringList local;
    if (event->mimeData()) {
        for (const QUrl &url : event->mimeData()->urls()) {
            // A web address or a remote share names nothing FFprobe could open here.
            if (url.isLocalFile())
                local << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    offer(local);
}

// A mixed list passes without a message: of three paths with one accepted, that one is emitted and
// the other two are dropped quietly. Only when none is left, an empty list included, does the
// error show.
void DropZone::offer(const QStringList &paths)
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

void DropZone::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the zone calls the click off. The button handles its own mouse events, so
    // clicking it does not open the picker a second time from here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        browse();
    QFrame::mouseReleaseEvent(event);
}

void DropZone::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        browse();
        return;
    }
    QFrame::keyPressEvent(event);
}

void DropZone::setDragging(bool dragging)
{
    m_dragging = dragging;
    m_icon->setIconName(dragging ? QStringLiteral("file_download") : QStringLiteral("add"));
    m_title->setText(dragging ? QStringLiteral("파일을 놓으세요") : QStringLiteral("파일을 여기에 드래그하거나"));
    showParts();
    recolor();
    update();
}

void DropZone::showError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
    arrange();
    // Each error clears itself, and only itself: a newer one keeps its full time.
    const quint64 serial = ++m_errorSerial;
    // Precise: a coarse timer of three seconds may end the error up to 150 ms early.
    QTimer::singleShot(m_errorDuration, Qt::PreciseTimer, this, [this, serial] {
        // Example from a fresh zone: a refused offer clears (serial 1) and shows its error with
        // serial 2. Another refused two seconds later ends at serial 4, so the first timer finds 2
        // against 4 and does nothing.
        if (serial == m_errorSerial)
            clearError();
    });
}

void DropZone::clearError()
{
    // Counted up even when no error shows, so any timer still pending is outdated.
    ++m_errorSerial;
    if (m_error->isHidden())
        return;
    m_error->hide();
    m_error->setText({});
    arrange();
}

void DropZone::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // recolor changes the palettes of the labels, not of the zone, so it does not trigger this
    // event again.
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void DropZone::recolor()
{
    const theme::Colors &c = theme::colors(palette());
    m_icon->setColor(m_dragging ? c.accent : c.muted);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, m_dragging ? c.accent : c.text);
    m_title->setPalette(title);
    QPalette hint = m_hint->palette();
    hint.setColor(QPalette::WindowText, c.muted);
    m_hint->setPalette(hint);
}

void DropZone::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_dragging ? 2.0 : 1.0;
    const qreal radius = m_compact ? 10 : kRadius;
    // A stroke is centred on its path, so the box moves in by half the pen: with a 2 pixel pen, by
    // 1 on each side, which keeps the whole edge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, m_dragging ? theme::Colors::tint(c.accent, 0.06) : c.card);
    QPen frame(m_dragging ? c.accent : theme::Colors::tint(c.outline, 0.6), pen);
    if (!m_dragging)
        frame.setStyle(Qt::DashLine);
    painter.setPen(frame);
    painter.drawPath(shape);
    if (theme::showsFocusRing(this)) {
        painter.setPen(QPen(c.accent, 2.0));
        // The radius shrinks by the same 3 pixels as the box, 16 to 13 or 10 to 7, so the ring's
        // corners run parallel to the frame's.
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    }
}
