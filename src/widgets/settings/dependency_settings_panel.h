#pragma once

#include "providers/tool_install_provider.h"

#include "widgets/common/card.h"
#include <QCoro/QCoroTask>

#include <optional>

class IconLabel;
class ProgressBar;
class QLabel;
class QPushButton;
class Spinner;

// The settings page's tool panel: whether FFmpeg and FFprobe were found and where, with a
// button per tool that downloads (or re-installs) it. It searches for the tools itself, and
// again after every install; it shows the window's one install while it runs, wherever it
// was started, and its buttons wait meanwhile.
class DependencySettingsPanel final : public Card
{
    Q_OBJECT

public:
    explicit DependencySettingsPanel(ToolInstallProvider &installs, QWidget *parent = nullptr);
    ~DependencySettingsPanel() override;

    bool isBusy() const;
    const std::optional<BinaryAvailability> &availability() const { return m_installs.availability(); }
    // How long "설치 완료" stays before the tools are searched again (tests shorten it).
    void setSettleDelay(std::chrono::milliseconds delay) { m_settleDelay = delay; }

Q_SIGNALS:
    // An installation from this panel succeeded: others may want to search again.
    void installed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct ToolRow
    {
        IconLabel *state = nullptr;
        QLabel *name = nullptr;
        QLabel *missing = nullptr;
        QLabel *path = nullptr;
        QPushButton *button = nullptr;
    };

    QWidget *makeRow(ToolRow &row, const QString &iconName, const QString &toolName, const QString &objectPrefix);
    QCoro::Task<> search();
    QCoro::Task<> runInstall(bool ffmpeg);
    void refresh();
    void refreshRow(ToolRow &row, const std::optional<QString> &path);

    ToolInstallProvider &m_installs;
    // "설치 완료" stays a moment after a success from here before the tools are searched.
    bool m_settling = false;
    bool m_searchAsked = false;
    std::chrono::milliseconds m_settleDelay{1000};
    QWidget *m_busyArea;
    QLabel *m_busyMessage;
    QLabel *m_busyDetail;
    Spinner *m_spinner;
    ProgressBar *m_bar;
    ToolRow m_ffmpeg;
    ToolRow m_ffprobe;
};
