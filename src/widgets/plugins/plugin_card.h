#pragma once

#include "models/plugin_manifest.h"

#include "widgets/common/card.h"

class IconLabel;
class Pill;
class PluginProvider;
class ProgressBar;
class QLabel;
class QPushButton;

// One plugin of the list: what it is and does, its sizes, and the one action that fits its
// state now (a progress bar while an operation runs on it). Reads everything from the plugin
// state; refresh() brings it up to date.
class PluginCard final : public Card
{
    Q_OBJECT

public:
    PluginCard(const PluginManifest &manifest, PluginProvider &provider, QWidget *parent = nullptr);

    const QString &pluginId() const { return m_manifest.id; }
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class Action { install, update, uninstall };
    void act();
    void recolor();

    PluginManifest m_manifest;
    PluginProvider &m_provider;
    Action m_action = Action::install;
    IconLabel *m_installedMark;
    QWidget *m_progressColumn;
    ProgressBar *m_progress;
    QLabel *m_progressMessage;
    QPushButton *m_cancel;
    QPushButton *m_button;
    QPushButton *m_remove; // beside "업데이트": an installed plugin can always go
    Pill *m_version;
    Pill *m_offered;
    QLabel *m_failure;
};
