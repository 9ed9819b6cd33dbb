#include "app/windows_main_window.h"

#include <QLabel>
#include <QVBoxLayout>

WindowsMainWindow::WindowsMainWindow(AppContext &context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quorvel Pro"));
    resize(1200, 800);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("pageArea"));
    body->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(body);
    auto *title = new QLabel(QStringLiteral("Quorvel Pro"), body);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    setCentralWidget(body);
}
