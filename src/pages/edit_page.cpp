#include "pages/edit_page.h"

#include "context/app_context.h"
#include "providers/edit_provider.h"
#include "widgets/common/dialogs.h"

#include <QLabel>
#include <QVBoxLayout>

EditPage::EditPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("editPage"));
    auto *layout = new QVBoxLayout(this);
    auto *placeholder = new QLabel(QStringLiteral("편집할 파일을 여세요"), this);
    placeholder->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(placeholder, 1, Qt::AlignCenter);
}

void EditPage::openFile()
{
    const PickResult picked = Dialogs::current().pickFiles(this, QStringLiteral("파일 열기"), {}, false);
    if (picked.failure || picked.paths.isEmpty())
        return;
    m_context.providers().get<EditProvider>().setCurrentFile(picked.paths.first());
}
