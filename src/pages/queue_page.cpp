#include "pages/queue_page.h"

#include "context/app_context.h"

#include <QLabel>
#include <QVBoxLayout>

QueuePage::QueuePage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("queuePage"));
    auto *layout = new QVBoxLayout(this);
    auto *placeholder = new QLabel(QStringLiteral("배치 작업 목록"), this);
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(placeholder, 1, Qt::AlignCenter);
}
