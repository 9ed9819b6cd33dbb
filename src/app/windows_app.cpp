#include "app/windows_app.h"

#include "app/windows_main_window.h"
#include "widgets/common/theme.h"
#include "widgets/common/theme_style.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

WindowsApp::WindowsApp(ThemeMode themeMode, QObject *parent)
    : QObject(parent)
    , m_themeMode(themeMode)
{
}

WindowsApp::~WindowsApp() = default;

const std::vector<QLocale> &WindowsApp::supportedLocales()
{
    static const std::vector<QLocale> locales = [] {
        std::vector<QLocale> list;
        for (const char *name : {"en", "ar", "be", "bn", "ca", "cs", "de", "el", "es", "fa", "fr", "he", "hi", "hr",
                                 "hu", "id", "it", "ja", "ko", "ku", "ms", "my", "ne", "nl", "pl", "pt", "ro", "ru",
                                 "sk", "sv", "ta", "th", "tl", "tr", "ug", "uk", "ur", "uz", "vi", "zh"})
            list.emplace_back(QString::fromLatin1(name));
        list.emplace_back(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::AnyTerritory);
        return list;
    }();
    return locales;
}

void WindowsApp::apply(QApplication &application)
{
    QApplication::setApplicationDisplayName(QString::fromLatin1(kTitle));
    // Fusion draws every control from the palette, so both themes look alike on every desktop;
    // the window's own style draws what Fusion would leave unseen in the dark theme.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new ThemeStyle(fusion));
    static const QPalette systemPalette = QApplication::palette();
    QApplication::setPalette(theme::palette(theme::isDark(m_themeMode, systemPalette)));

    // The toolkit's own texts (standard buttons, dialogs) follow the system locale when it is
    // one of the supported ones; nothing is forced.
    const QLocale system = QLocale::system();
    for (const QLocale &locale : supportedLocales()) {
        if (locale.language() != system.language())
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(system, QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            application.installTranslator(translator.get());
            m_translator = std::move(translator);
        }
        break;
    }
}

std::unique_ptr<WindowsMainWindow> WindowsApp::createHomeScreen(AppContext &context) const
{
    return std::make_unique<WindowsMainWindow>(context);
}
