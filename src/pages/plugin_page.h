#pragma once

#include "models/plugin_manifest.h"

#include <QList>
#include <QWidget>

class Notice;
class PluginCard;
class PluginProvider;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Shown in the main window's "확장 기능" dialog: the plugins on offer, searched and filtered
// by category, each with the action that fits it. Everything comes from the plugin state and
// follows it as it changes.
class PluginPage final : public QWidget
{
    Q_OBJECT

public:
    explicit PluginPage(PluginProvider &provider, QWidget *parent = nullptr);

    // Cards are made as the list scrolls towards them, so a catalogue of thousands opens at
    // once; this many are made up front and per step.
    static constexpr int kCardsPerStep = 30;

    QList<PluginCard *> cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void fillCategories();
    void showMoreCards();

    PluginProvider &m_provider;
    QLineEdit *m_search;
    QComboBox *m_category;
    Notice *m_catalogueNotice;
    QStackedWidget *m_states;
    QScrollArea *m_scroll;
    QVBoxLayout *m_cardLayout;
    QList<PluginManifest> m_plugins;
    QList<PluginCard *> m_cards;
    bool m_shownOnce = false;
};
