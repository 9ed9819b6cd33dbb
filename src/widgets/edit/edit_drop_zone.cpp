/*
 * Turns a drop or a click into file paths and hands them on through filesChosen. The button and a
 * left click on the zone both end in browse(), while dropped files are filtered in dropEvent().
 * The look of title, icon, button and frame hangs on m_dragging, which setDragging() changes.
 * Errors share one notice and one serial number; showError() and clearError() both raise that
 * number, so a timer left over from an earlier error finds itself outdated.
 */
#include "widgets/edit/edit_drop_zone.h"

#include "widgets/common/dialogs.h"
#include "widgets/common/icons.h"
#include "widgets/common/media_files.h"
#include "widgets/common/notice.h"
#include "widgets/common/theme.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

EditDropZone::EditDropZone(bool multiple, QWidget *parent)
    : QWidget(parent)
    , m_multiple(multiple)
    , m_icon(new IconLabel(QStringLiteral("add"), 40, this))
    , m_error(new Notice(Notice::Kind::error, this))
    , m_title(new QLabel(this))
    , m_browse(new QPushButton(QStringLiteral("파일 찾아보기"), this))
    , m_hint(new QLabel(QStringLiteral("지원: MP4, MKV, AVI, MOV, MP3, AAC, FLAC 등"), this))
{
    setObjectName(QStringLiteral("editDropZone"));
    setAccessibleName(QStringLiteral("파일 놓는 곳"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    m_error->setObjectName(QStringLiteral("dropZoneError"));
    m_browse->setObjectName(QStringLiteral("dropZoneBrowseButton"));
    m_browse->setAccessibleName(m_browse->text());
    m_title->setObjectName(QStringLiteral("dropZoneTitle"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_error);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_browse, 0, Qt::AlignHCenter);
    layout->addWidget(m_hint, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    m_error->hide();
    QFont small = m_hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    m_hint->setFont(small);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    QFont bold = m_title->font();
    bold.setWeight(QFont::DemiBold);
    m_title->setFont(bold);
    connect(m_browse, &QPushButton::clicked, this, &EditDropZone::browse);
    // The title has no text until this call, which also sets the icon's first colour.
    setDragging(false);
}

QString EditDropZone::errorText() const
{
    // isHidden() asks whether the notice itself was hidden, so an error is still reported while
    // the window around it is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void EditDropZone::browse()
{
    clearError();
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 선택"),
                                                           mediafiles::pickerFilter(), m_multiple);
    if (picked.failure) {
        // The zone may have been hidden by the time the picker returns; the error is then dropped.
        if (isVisible())
            showError(QStringLiteral("파일 선택 중 오류: ") + *picked.failure);
        return;
    }
    // An empty result without a failure emits nothing, which keeps the signal's promise of a
    // non-empty list.
    if (!picked.paths.isEmpty())
        Q_EMIT filesChosen(picked.paths);
}

void EditDropZone::setDragging(bool dragging)
{
    m_dragging = dragging;
    m_icon->setIconName(dragging ? QStringLiteral("download") : QStringLiteral("add"));
    m_title->setText(dragging ? QStringLiteral("파일을 놓으세요") : QStringLiteral("파일을 여기에 드래그하거나"));
    m_title->setForegroundRole(dragging ? QPalette::Link : QPalette::WindowText);
    m_icon->setColor(dragging ? theme::colors(palette()).accent : theme::colors(palette()).muted);
    // The resting title is a sentence that runs on into the button; the dragging title stands
    // alone.
    m_browse->setVisible(!dragging);
    // paintEvent() reads m_dragging for the frame and the fill, so the zone itself has to be
    // repainted too.
    update();
}

void EditDropZone::showError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
    // Each error clears itself, and only itself: a newer one keeps its full three seconds.
    const quint64 serial = ++m_errorSerial;
    // Say error A holds serial 2. A second bad drop two seconds later clears it (3) and shows B
    // (4). A's timer fires at three seconds, finds 4 and does nothing; B goes at five. With the
    // zone as context object, a pending timer dies with it.
    QTimer::singleShot(m_errorDuration, this, [this, serial] {
        if (serial == m_errorSerial)
            clearError();
    });
}

void EditDropZone::clearError()
{
    // Also outdates the timer of the error being removed.
    ++m_errorSerial;
    m_error->hide();
    m_error->setText({});
}

void EditDropZone::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt delivers the release here even when the pointer has left the zone, so the position check
    // lets the user back out of a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        browse();
}

void EditDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    // Without acceptance here Qt sends no drop. File types are not checked yet, so unsupported
    // files also highlight the zone and are refused in dropEvent().
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    setDragging(true);
}

void EditDropZone::dragLeaveEvent(QDragLeaveEvent *)
{
    setDragging(false);
}

void EditDropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the dragging look has to be ended here.
    setDragging(false);
    clearError();
    QStringList accepted;
    for (const QUrl &url : event->mimeData()->urls()) {
        // toLocalFile() is empty for a URL that is not a local file, such as a web link. In a
        // mixed drop the accepted files go on and the others are left out without a message.
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && mediafiles::isAccepted(path))
            accepted << path;
    }
    event->acceptProposedAction();
    if (accepted.isEmpty()) {
        showError(QStringLiteral("지원되지 않는 파일 형식입니다"));
        return;
    }
    Q_EMIT filesChosen(accepted);
}

void EditDropZone::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_dragging ? 2.0 : 1.0;
    // A stroke is centred on its path, so half the pen width is taken off each side to keep it
    // inside the widget: with the 2 px pen, a 200×100 zone gets a 198×98 box.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    painter.fillPath(shape, m_dragging ? theme::Colors::tint(c.accent, 0.06) : c.card);
    QPen frame(m_dragging ? c.accent : c.outline, pen);
    frame.setStyle(Qt::DashLine);
    painter.setPen(frame);
    painter.drawPath(shape);
}
