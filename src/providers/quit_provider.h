#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class ConvertProvider;
class EditProvider;
class PluginProvider;
class ToolInstallProvider;

// What stands between the user and the end of the session: the work the window still has
// running (conversions, edits, an FFmpeg install, plugin downloads), the question to ask before
// it is thrown away, and stopping all of it so that nothing half-written is left behind. Every
// way out goes through here: closing the window, and a terminate request or Ctrl-C.
class QuitProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitProvider)

public:
    QuitProvider(ConvertProvider &convert, EditProvider &edit, ToolInstallProvider &install, PluginProvider &plugins,
                 QObject *parent = nullptr);

    // What to ask before quitting ("진행 중인 작업이 있습니다: 변환 2개. …"); none when nothing
    // runs and the session may simply end.
    std::optional<QString> quitQuestion() const;
    bool isStopping() const { return m_stopping; }

    // Stops every piece of running work and completes once each has ended and its partial
    // output is gone. Conversions waiting in the queue end cancelled without starting.
    QCoro::Task<> stopEverything();

Q_SIGNALS:
    void changed();

private:
    ConvertProvider &m_convert;
    EditProvider &m_edit;
    ToolInstallProvider &m_install;
    PluginProvider &m_plugins;
    bool m_stopping = false;
};
