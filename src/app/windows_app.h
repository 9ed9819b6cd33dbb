#pragma once

#include "models/enums.h"

#include <QLocale>
#include <QObject>

#include <memory>
#include <vector>

class AppContext;
class QApplication;
class QTranslator;
class WindowsMainWindow;

// The toolkit side of the root: the title, the light and dark themes, the toolkit's own
// translations, and the home screen.
class WindowsApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsApp)

public:
    static constexpr auto kTitle = "Quorvel Pro";

    WindowsApp(ThemeMode themeMode, QObject *parent = nullptr);
    ~WindowsApp() override;

    ThemeMode themeMode() const { return m_themeMode; }

    // The locales whose toolkit texts are offered; the program's own texts stay Korean.
    static const std::vector<QLocale> &supportedLocales();

    // Applies the title, theme and toolkit translation to the running application.
    void apply(QApplication &application);
    std::unique_ptr<WindowsMainWindow> createHomeScreen(AppContext &context) const;

private:
    ThemeMode m_themeMode;
    std::unique_ptr<QTranslator> m_translator;
};
