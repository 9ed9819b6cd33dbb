/*
 * Builds a plugin's card once and then adapts it to the provider's state by showing, hiding and
 * relabelling the same widgets. The constructor lays out the fixed manifest data and ends in
 * refresh(), which reads the provider, chooses m_action and calls recolor(). A click on the main
 * button runs act(), which starts the operation for the action chosen last. The card connects to
 * no provider signal, so its owner has to call refresh() when the state changes. The provider is
 * held by reference and must outlive the card.
 */
#include "widgets/plugins/plugin_card.h"

#include "base/support/fire_and_forget.h"
#include "models/enum_attributes.h"
#include "providers/plugin_provider.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/pill.h"
#include "widgets/common/progress_bar.h"
#include "widgets/common/theme.h"
#include "widgets/plugins/category_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *mutedCardLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The accessible name joins what the figure means with its value, because on screen only the icon
// tells the download size from the installed size.
QWidget *sizeItem(const QString &iconName, const QString &text, const QString &accessibleName, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *icon = new IconLabel(iconName, 16, item);
    icon->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(icon);
    auto *label = mutedCardLabel(text, item);
    label->setAccessibleName(accessibleName + QLatin1Char(' ') + text);
    layout->addWidget(label);
    return item;
}

} // namespace

// Widgets that depend on the plugin's state are created here without their final text or
// visibility, which refresh() supplies. The manifest is copied into m_manifest; the click handlers
// below read that copy, since the parameter may be gone by the time they run.
PluginCard::PluginCard(const PluginManifest &manifest, PluginProvider &provider, QWidget *parent)
    : Card(parent)
    , m_manifest(manifest)
    , m_provider(provider)
{
    setObjectName(QStringLiteral("pluginCard_") + manifest.id);
    setAccessibleName(manifest.name);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new CategoryTile(manifest.category, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto *name = new QLabel(manifest.name, this);
    name->setObjectName(QStringLiteral("pluginName"));
    QFont bold = name->font();
    bold.setBold(true);
    // Relative to the inherited font, so a 10 pt base gives an 11 pt name and the title follows
    // the application's font size.
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    name->setFont(bold);
    nameRow->addWidget(name);
    m_version = new Pill(QStringLiteral("v") + manifest.version, this);
    m_version->setObjectName(QStringLiteral("pluginVersion"));
    m_version->setTone(Pill::Tone::neutral);
    m_version->setAccessibleName(QStringLiteral("버전 ") + manifest.version);
    nameRow->addWidget(m_version);
    m_offered = new Pill(QString(), this);
    m_offered->setObjectName(QStringLiteral("pluginOfferedVersion"));
    m_offered->hide();
    nameRow->addWidget(m_offered);
    m_installedMark = new IconLabel(QStringLiteral("check_circle"), 18, this);
    m_installedMark->setObjectName(QStringLiteral("installedMark"));
    m_installedMark->setAccessibleName(QStringLiteral("설치됨"));
    m_installedMark->setToolTip(QStringLiteral("설치됨"));
    nameRow->addWidget(m_installedMark);
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    titles->addWidget(mutedCardLabel(label(manifest.category), this));
    top->addLayout(titles, 1);

    // Bar, message and cancel button share one container, so refresh() can show or hide the
    // progress display with a single call.
    m_progressColumn = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(m_progressColumn);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(4);
    m_progress = new ProgressBar(m_progressColumn);
    m_progress->setObjectName(QStringLiteral("pluginProgress"));
    m_progress->setAccessibleName(manifest.name + QStringLiteral(" 진행률"));
    m_progress->setFixedWidth(180);
    progressLayout->addWidget(m_progress);
    m_progressMessage = mutedCardLabel(QString(), m_progressColumn);
    m_progressMessage->setObjectName(QStringLiteral("pluginProgressMessage"));
    m_progressMessage->setAlignment(Qt::AlignRight);
    progressLayout->addWidget(m_progressMessage);
    m_cancel = new QPushButton(QStringLiteral("취소"), m_progressColumn);
    m_cancel->setObjectName(QStringLiteral("pluginCancel"));
    m_cancel->setAccessibleName(manifest.name + QStringLiteral(" 다운로드 취소"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_provider.cancelOperation(m_manifest.id); });
    progressLayout->addWidget(m_cancel, 0, Qt::AlignRight);
    top->addWidget(m_progressColumn, 0, Qt::AlignTop);

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("pluginAction"));
    m_button->setMinimumWidth(88);
    connect(m_button, &QPushButton::clicked, this, &PluginCard::act);
    m_remove = new QPushButton(QStringLiteral("제거"), this);
    m_remove->setObjectName(QStringLiteral("pluginRemove"));
    m_remove->setAccessibleName(manifest.name + QStringLiteral(" 제거"));
    m_remove->setMinimumWidth(72);
    // The handler does not wait for the removal to finish. The card shows the outcome at the next
    // refresh().
    connect(m_remove, &QPushButton::clicked, this,
            [this] { fireAndForget(m_provider.uninstallPlugin(m_manifest.id), "PluginCard.uninstall"); });
    top->addWidget(m_remove, 0, Qt::AlignTop);
    top->addWidget(m_button, 0, Qt::AlignTop);
    outer->addLayout(top);

    auto *description = new QLabel(manifest.description, this);
    description->setObjectName(QStringLiteral("pluginDescription"));
    description->setWordWrap(true);
    // Hidden rather than left empty, so a plugin without a description leaves no blank row between
    // the header and what follows.
    description->setVisible(!manifest.description.isEmpty());
    outer->addWidget(description);

    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("pluginFailure"));
    m_failure->setWordWrap(true);
    outer->addWidget(m_failure);

    if (!manifest.features.isEmpty()) {
        auto *features = new QWidget(this);
        features->setObjectName(QStringLiteral("pluginFeatures"));
        auto *flow = new FlowLayout(features, 6);
        for (const QString &feature : manifest.features) {
            auto *tag = new Pill(feature, features);
            tag->setTone(Pill::Tone::neutral);
            flow->addWidget(tag);
        }
        outer->addWidget(features);
    }

    auto *footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addWidget(sizeItem(QStringLiteral("file_download"), manifest.downloadSizeString(),
                               QStringLiteral("다운로드 크기"), this));
    footer->addWidget(
        sizeItem(QStringLiteral("storage"), manifest.installedSizeString(), QStringLiteral("설치 크기"), this));
    footer->addStretch(1);
    outer->addLayout(footer);

    // Has to come last: refresh() touches the pills, buttons, progress widgets and failure label
    // without null checks, so they must all exist by now.
    refresh();
}

// Recomputes every state-dependent part from the provider, so it can be called at any time and as
// often as needed. The order matters in two places: m_action is set before m_remove's visibility
// is derived from it, and the "accented" property before recolor() reads it.
void PluginCard::refresh()
{
    const QString &id = m_manifest.id;
    const bool installed = m_provider.isInstalled(id);
    m_installedMark->setVisible(installed);

    // The version on disk; beside it, the one the catalogue offers when that is newer.
    const QString shown = m_provider.installedVersion(id).value_or(m_manifest.version);
    // With 1.2.0 on disk and 1.3.0 in the catalogue, this pill reads "v1.2.0" and the next one "새
    // 버전 v1.3.0". When nothing is installed, the manifest's own version stands here.
    m_version->setText(QStringLiteral("v") + shown);
    m_version->setAccessibleName((installed ? QStringLiteral("설치된 버전 ") : QStringLiteral("버전 ")) + shown);
    const std::optional<QString> offered = m_provider.hasUpdate(id) ? m_provider.offeredVersion(id) : std::nullopt;
    m_offered->setVisible(offered.has_value());
    if (offered) {
        m_offered->setText(QStringLiteral("새 버전 v") + *offered);
        m_offered->setAccessibleName(QStringLiteral("새 버전 ") + *offered);
    }

    const std::optional<PluginProgress> progress = m_provider.getProgress(id);
    // Progress of exactly 1.0 counts as finished even if the provider still reports an entry, so
    // at 0.4 the bar replaces the action button and at 1.0 the button is back.
    const bool running = progress && progress->progress < 1.0;
    m_progressColumn->setVisible(running);
    m_button->setVisible(!running);
    // An operation can be running without being a download, for example while the provider reports
    // progress for another step; the bar then shows without a cancel button.
    m_cancel->setVisible(running && m_provider.isDownloading(id));
    if (running) {
        m_progress->setValue(progress->progress);
        m_progressMessage->setText(progress->message);
    }

    QString text;
    bool accented = true;
    bool enabled = true;
    // Tested before the installed case, because an installed plugin with a newer version would
    // match both. Updating then takes the main button, and removal moves to the separate m_remove
    // button.
    if (m_provider.hasUpdate(id)) {
        m_action = Action::update;
        text = QStringLiteral("업데이트");
    } else if (installed) {
        m_action = Action::uninstall;
        text = QStringLiteral("제거");
        accented = false;
    } else {
        m_action = Action::install;
        // A plugin that does not support this platform keeps its card, but the button is disabled,
        // loses its accent and explains itself in a tooltip.
        enabled = m_manifest.isCurrentPlatformSupported();
        text = enabled ? QStringLiteral("설치") : QStringLiteral("미지원");
        accented = enabled;
    }
    m_button->setText(text);
    m_button->setEnabled(enabled);
    m_button->setAccessibleName(m_manifest.name + QLatin1Char(' ') + text);
    if (!enabled)
        m_button->setToolTip(QStringLiteral("이 운영체제에서는 사용할 수 없는 플러그인입니다"));
    else
        m_button->setToolTip(QString());
    // Kept on the button so that recolor() can pick the right palette after a theme change, when
    // refresh() does not run.
    m_button->setProperty("accented", accented);
    m_remove->setVisible(!running && installed && m_action == Action::update);
    recolor();

    const std::optional<QString> failure = m_provider.failure(id);
    // A failure stays hidden while an operation runs, so an earlier error does not appear beside
    // the new progress. Without a failure the old text remains in the hidden label.
    m_failure->setVisible(failure && !running);
    if (failure)
        m_failure->setText(QStringLiteral("작업하지 못했습니다: ") + *failure);
}

// The card's own colours come from the theme's palette, so they are set again when it changes.
void PluginCard::recolor()
{
    const theme::Colors &c = theme::colors(palette());
    m_installedMark->setColor(c.success);
    QPalette failurePalette = palette();
    failurePalette.setColor(QPalette::WindowText, c.error);
    m_failure->setPalette(failurePalette);
    // Starts from the card's palette each time, so a button that is no longer accented drops its
    // former accent colours. Only child palettes are set here, which does not send a palette
    // change back to the card and so cannot loop through changeEvent().
    QPalette buttonPalette = palette();
    if (m_button->property("accented").toBool()) {
        buttonPalette.setColor(QPalette::Button, c.accentFill);
        buttonPalette.setColor(QPalette::ButtonText, c.onAccent);
    }
    m_button->setPalette(buttonPalette);
}

void PluginCard::changeEvent(QEvent *event)
{
    Card::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

// Uses the action stored by the last refresh(), so a click does what the button's label says even
// if the provider's state has moved on since. The calls are started without waiting for their
// results.
void PluginCard::act()
{
    const QString id = m_manifest.id;
    switch (m_action) {
    case Action::install:
        fireAndForget(m_provider.installPlugin(id), "PluginCard.install");
        break;
    case Action::update:
        fireAndForget(m_provider.updatePlugin(id), "PluginCard.update");
        break;
    case Action::uninstall:
        fireAndForget(m_provider.uninstallPlugin(id), "PluginCard.uninstall");
        break;
    }
}
