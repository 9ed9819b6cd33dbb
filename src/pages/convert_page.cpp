#include "pages/convert_page.h"

#include "context/app_context.h"
#include "core/support/fire_and_forget.h"
#include "providers/convert_provider.h"
#include "providers/file_list_provider.h"
#include "widgets/common/dialogs.h"

#include <QLabel>
#include <QVBoxLayout>

ConvertPage::ConvertPage(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_placeholder(new QLabel(this))
{
    setObjectName(QStringLiteral("convertPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_placeholder, 1, Qt::AlignCenter);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setText(QStringLiteral("파일을 추가하세요"));
}

void ConvertPage::addFiles()
{
    const PickResult picked = Dialogs::current().pickFiles(
        this, QStringLiteral("파일 추가"),
        QStringLiteral("미디어 (*.mp4 *.mkv *.avi *.mov *.webm *.mp3 *.aac *.flac *.wav *.ogg *.m4a)"), true);
    if (picked.failure || picked.paths.isEmpty())
        return;
    fireAndForget(m_context.providers().get<FileListProvider>().addFiles(picked.paths), "ConvertPage.addFiles");
}

void ConvertPage::startConversion()
{
    setRightPanelIndex(1);
}

void ConvertPage::setRightPanelIndex(int index)
{
    if (index == m_rightPanelIndex || (index != 0 && index != 1))
        return;
    m_rightPanelIndex = index;
    Q_EMIT rightPanelIndexChanged(index);
}
