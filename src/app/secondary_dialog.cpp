#include "app/secondary_dialog.h"

#include "widgets/common/icon_button.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

WindowsSecondaryDialog::WindowsSecondaryDialog(const QString &title, QWidget *page, QWidget *parent)
    : QDialog(parent)
    , m_page(page)
{
    setObjectName(QStringLiteral("secondaryDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 10, 10, 10);
    auto *heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("닫기"), header);
    close->setObjectName(QStringLiteral("closeDialogButton"));
    headerLayout->addWidget(heading);
    headerLayout->addStretch(1);
    headerLayout->addWidget(close);
    layout->addWidget(header);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Midlight);
    layout->addWidget(divider);

    page->setParent(this);
    layout->addWidget(page, 1);
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);

    // The body is 1060 × 680 where the screen allows it, never more than 1100 × 760 in all, and
    // it stays inside the window it belongs to (20 pixels of the window around it), so a small
    // window is not covered beyond its edges by a dialog that hides what it came from.
    QSize wanted(1060, 680 + header->sizeHint().height() + 1);
    wanted = wanted.boundedTo(QSize(1100, 760));
    if (parent)
        wanted = wanted.boundedTo(parent->window()->size() - QSize(40, 40)).expandedTo(QSize(560, 400));
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableSize() * 0.95);
    resize(wanted);
    setMaximumSize(1100, 760);
}
