/*
 * Shows one conversion as a card and reports the user's wishes about it as signals, without acting
 * on the task itself. setTask compares the task with what was last shown and calls display only
 * when something differs; display then sets icon, texts, buttons and rows from the status. The
 * task is kept so that a palette change can run display again with new colours. The error message
 * is also kept in full on one line, because each resize cuts it afresh to the new width.
 */
#include "widgets/convert/convert_task_card.h"

#include "models/convert_task.h"
#include "models/enum_attributes.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/spinner.h"
#include "widgets/common/theme.h"
#include "widgets/convert/media_text.h"
#include "widgets/convert/panel_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A label that cuts its one line with an ellipsis at whatever width it gets.
class ElidedLabel final : public QLabel
{
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        // Progress updates often bring the same text again, which then costs no repaint. A new
        // text repaints only this label and does not ask the layouts for a new size.
        if (m_full == text)
            return;
        m_full = text;
        setAccessibleName(text);
        update();
    }
    // Lets a layout squeeze the label down to 20 px; the full text would otherwise set the
    // narrowest width of the card.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height()}; }
    // Hides QLabel's text(), which is not virtual: called through a QLabel pointer, it returns the
    // base label's own text and not m_full.
    QString text() const { return m_full; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Painting by hand must look up the role itself, or the dimmer role the card gives some
        // labels would have no effect.
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

void setColor(QWidget *widget, const QColor &color)
{
    // Changes the palette of this one widget. The card's own palette stays as it is, so calling
    // this from display does not set off the card's changeEvent again.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

QString ConvertTaskCard::nameOf(const QString &path)
{
    // Cuts at the last slash, then at the last backslash, so both path styles work: C:\in\a.mp4
    // gives a.mp4. Without a separator lastIndexOf gives -1, the cut starts at 0 and the whole
    // name stays.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

ConvertTaskCard::ConvertTaskCard(QWidget *parent)
    : QFrame(parent)
    , m_statusIcon(new IconLabel(QStringLiteral("schedule"), 20, this))
    , m_spinner(new Spinner(20, this))
    , m_input(new ElidedLabel(this))
    , m_output(new ElidedLabel(this))
    , m_cancel(new IconButton(QStringLiteral("close"), QStringLiteral("취소"), this))
    , m_retry(new IconButton(QStringLiteral("refresh"), QStringLiteral("재시도"), this))
    , m_remove(new IconButton(QStringLiteral("delete"), QStringLiteral("제거"), this))
    , m_reveal(new IconButton(QStringLiteral("folder_open"), QStringLiteral("Finder에서 보기"), this))
    , m_bar(new ProgressBar(this))
    , m_progressRow(new QWidget(this))
    , m_percent(new QLabel(m_progressRow))
    , m_stage(new ElidedLabel(m_progressRow))
    , m_remaining(new QLabel(m_progressRow))
    , m_error(new QLabel(this))
    , m_notes(new QLabel(this))
{
    setObjectName(QStringLiteral("taskCard"));
    // The spinner is stepped through advanceSpinner, by whoever holds the card.
    m_spinner->setDrivenExternally(true);
    m_input->setObjectName(QStringLiteral("taskInput"));
    m_output->setObjectName(QStringLiteral("taskOutput"));
    m_cancel->setObjectName(QStringLiteral("taskCancel"));
    m_retry->setObjectName(QStringLiteral("taskRetry"));
    m_remove->setObjectName(QStringLiteral("taskRemove"));
    m_reveal->setObjectName(QStringLiteral("taskReveal"));
    m_bar->setObjectName(QStringLiteral("taskBar"));
    m_percent->setObjectName(QStringLiteral("taskPercent"));
    m_remaining->setObjectName(QStringLiteral("taskRemaining"));
    m_error->setObjectName(QStringLiteral("taskError"));
    m_stage->setObjectName(QStringLiteral("taskStage"));
    m_notes->setObjectName(QStringLiteral("taskNotes"));
    m_statusIcon->setObjectName(QStringLiteral("taskStatusIcon"));

    QFont bold = m_input->font();
    bold.setWeight(QFont::DemiBold);
    m_input->setFont(bold);
    QFont small = m_output->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    for (QLabel *label : {static_cast<QLabel *>(m_output), m_percent, m_stage, m_remaining, m_error, m_notes})
        label->setFont(small);
    m_output->setForegroundRole(QPalette::PlaceholderText);
    m_stage->setForegroundRole(QPalette::PlaceholderText);
    m_remaining->setForegroundRole(QPalette::PlaceholderText);
    m_notes->setForegroundRole(QPalette::PlaceholderText);
    m_error->setWordWrap(true);
    m_notes->setWordWrap(true);
    // QLabel would otherwise guess from the content whether a text is rich text; notes are shown
    // literally.
    m_notes->setTextFormat(Qt::PlainText);
    // Fixed sizes keep a progress tick inside the card: a label whose size may change asks
    // every layout above it, up to the whole list of cards, to lay out again.
    const QFontMetrics smallMetrics(small);
    // Sized for the widest percentage, so the label keeps its width from 0.0% to 100.0%.
    m_percent->setFixedSize(smallMetrics.horizontalAdvance(QStringLiteral("100.0%")) + 8, smallMetrics.height());
    m_remaining->setFixedSize(smallMetrics.horizontalAdvance(QStringLiteral("남은 시간: 59분 59초")) + 12,
                              smallMetrics.height());
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stage->setFixedHeight(smallMetrics.height());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    top->addWidget(m_spinner, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(m_input);
    names->addWidget(m_output);
    top->addLayout(names, 1);
    for (IconButton *button : {m_cancel, m_retry, m_remove, m_reveal})
        top->addWidget(button, 0, Qt::AlignVCenter);
    column->addLayout(top);
    column->addWidget(m_bar);
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(m_percent);
    progress->addWidget(m_stage, 1);
    progress->addWidget(m_remaining);
    column->addWidget(m_progressRow);
    column->addWidget(m_error);
    column->addWidget(m_notes);

    connect(m_cancel, &QAbstractButton::clicked, this, &ConvertTaskCard::cancelRequested);
    connect(m_retry, &QAbstractButton::clicked, this, &ConvertTaskCard::retryRequested);
    connect(m_remove, &QAbstractButton::clicked, this, &ConvertTaskCard::removeRequested);
    connect(m_reveal, &QAbstractButton::clicked, this, &ConvertTaskCard::revealRequested);
}

void ConvertTaskCard::setTask(const std::shared_ptr<ConvertTask> &task)
{
    // The shared task can change in place, so the same pointer does not mean the same content; its
    // values are compared as well. The task must not be null. A further field that display comes
    // to read and that can change during a conversion belongs in Shown too, or its changes alone
    // would not reach the card.
    const Shown now{task->status, task->progress, task->eta, task->errorMessage,
                    task->outputPath, task->stage, task->notes};
    if (m_task == task && m_shown == now)
        return;
    m_task = task;
    m_shown = now;
    display(*task);
}

void ConvertTaskCard::display(const ConvertTask &task)
{
    const theme::Colors &c = theme::colors(palette());
    const TaskStatus status = task.status;
    const bool running = status == TaskStatus::running;

    m_spinner->setVisible(running);
    m_statusIcon->setVisible(!running);
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a status is added. Running needs no icon because the spinner takes its place.
    switch (status) {
    case TaskStatus::pending:
    case TaskStatus::queued:
        m_statusIcon->setIconName(QStringLiteral("schedule"));
        m_statusIcon->setColor(c.outline);
        break;
    case TaskStatus::paused:
        m_statusIcon->setIconName(QStringLiteral("pause_circle"));
        m_statusIcon->setColor(c.warning);
        break;
    case TaskStatus::completed:
        m_statusIcon->setIconName(QStringLiteral("check_circle"));
        m_statusIcon->setColor(c.success);
        break;
    case TaskStatus::failed:
        m_statusIcon->setIconName(QStringLiteral("error"));
        m_statusIcon->setColor(c.error);
        break;
    case TaskStatus::cancelled:
        m_statusIcon->setIconName(QStringLiteral("cancel"));
        m_statusIcon->setColor(c.outline);
        break;
    case TaskStatus::running:
        break;
    }
    m_statusIcon->setAccessibleName(quorvel::label(status));

    // The cast relies on the constructor, which creates m_input, m_output and m_stage as
    // ElidedLabel.
    static_cast<ElidedLabel *>(m_input)->setFullText(nameOf(task.inputPath));
    // A file refused before it became a conversion has no output to name.
    m_output->setVisible(!task.outputPath.isEmpty());
    static_cast<ElidedLabel *>(m_output)->setFullText(QStringLiteral("결과: ") + nameOf(task.outputPath));

    // Running offers cancel alone; failed and cancelled offer retry and remove; completed offers
    // remove and reveal; pending, queued and paused offer remove alone.
    m_cancel->setVisible(running);
    m_retry->setVisible(status == TaskStatus::failed || status == TaskStatus::cancelled);
    m_remove->setVisible(!running);
    m_reveal->setVisible(status == TaskStatus::completed);

    m_bar->setVisible(running);
    m_progressRow->setVisible(running);
    if (running) {
        m_bar->setValue(task.progress);
        // Progress is a fraction: 0.4567 becomes 45.7%.
        m_percent->setText(QStringLiteral("%1%").arg(task.progress * 100.0, 0, 'f', 1));
        m_remaining->setVisible(task.eta.has_value());
        if (task.eta)
            m_remaining->setText(QStringLiteral("남은 시간: ") + mediatext::remaining(*task.eta));
        static_cast<ElidedLabel *>(m_stage)->setFullText(task.stage);
    }
    // What a finished conversion should tell beyond its status: the size reached against a
    // target, a fallback to the software encoder.
    const bool showsNotes = (status == TaskStatus::completed || status == TaskStatus::failed) && !task.notes.isEmpty();
    m_notes->setVisible(showsNotes);
    if (showsNotes) {
        m_notes->setText(task.notes.join(QLatin1Char('\n')));
        m_notes->setAccessibleName(task.notes.join(QLatin1Char(' ')));
    }

    // The message is optional, so its presence is tested before it is read; a failure with an
    // empty message shows no error line.
    const bool showsError = status == TaskStatus::failed && task.errorMessage && !task.errorMessage->isEmpty();
    m_error->setVisible(showsError);
    if (showsError) {
        setColor(m_error, c.error);
        // Line breaks become spaces so that the two lines are filled by width and not by the
        // message's own breaks. The accessible name below keeps the whole message, uncut.
        m_errorText = *task.errorMessage;
        m_errorText.replace(QLatin1Char('\n'), QLatin1Char(' '));
        fitError();
        m_error->setAccessibleName(*task.errorMessage);
    } else {
        // Empty text makes fitError return early, so later resizes leave the hidden label alone.
        m_errorText.clear();
    }
}

void ConvertTaskCard::paintEvent(QPaintEvent *)
{
    const theme::Colors &c = theme::colors(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 px border on whole pixels: on a card 300 wide it is centred
    // on 0.5 and 299.5 and is not clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.fillPath(shape, c.card);
    painter.setPen(QPen(c.divider, 1.0));
    painter.drawPath(shape);
}

// Calls display directly, since setTask would see an unchanged task and return. Before the first
// setTask there is nothing to recolour.
void ConvertTaskCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The status colours come from the theme; a theme change paints them anew.
    if (event->type() == QEvent::PaletteChange && m_task)
        display(*m_task);
}

void ConvertTaskCard::advanceSpinner()
{
    // isVisible is also false while a parent is hidden, so cards on a page not shown do no work
    // here.
    if (m_spinner->isVisible())
        m_spinner->advance();
}

void ConvertTaskCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitError();
}

// Two lines at most, at the width the card has now: a long FFmpeg message is cut, the task
// list is not a log.
void ConvertTaskCard::fitError()
{
    if (m_errorText.isEmpty())
        return;
    // The width comes from the card and its margins, not from the label: a card 400 wide leaves
    // 400 - 12 - 8 = 380. A very narrow card still cuts the text as if 80 were available.
    const int width = contentsRect().width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    m_error->setText(panelparts::fitLines(m_errorText, m_error->font(), std::max(80, width)));
}
