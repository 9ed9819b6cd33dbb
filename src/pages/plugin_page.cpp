#include "pages/plugin_page.h"

#include "context/app_context.h"

#include <QLabel>
#include <QVBoxLayout>

PluginPage::PluginPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("pluginPage"));
    auto *layout = new QVBoxLayout(this);
    auto *placeholder = new QLabel(QStringLiteral("확장 기능 목록"), this);
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(placeholder, 1, Qt::AlignCenter);
}
