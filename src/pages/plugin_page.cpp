/*
 * Shows the plugins PluginProvider offers as a searchable, filterable list of cards. The search
 * field and the category box only write to the provider; its changed signal leads to rebuild,
 * which updates the category counts, the notice and the visible state, then either refreshes the
 * existing cards or replaces them. Cards are created in steps by showMoreCards as the user
 * scrolls, so m_cards covers the front part of m_plugins. Loading starts when the page is first
 * shown, and until it is done the spinner stands in for the list.
 */
#include "pages/plugin_page.h"

#include "base/support/fire_and_forget.h"
#include "models/enum_attributes.h"
#include "providers/plugin_provider.h"
#include "widgets/common/combo_accessibility.h"
#include "widgets/common/icons.h"
#include "widgets/common/notice.h"
#include "widgets/common/spinner.h"
#include "widgets/plugins/plugin_card.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order of the box's entries after "모든 카테고리": category i here is item i + 1 there.
constexpr PluginCategory kCategoryOrder[] = {PluginCategory::speechToText, PluginCategory::audioSeparation,
                                             PluginCategory::videoProcessing, PluginCategory::imageProcessing,
                                             PluginCategory::other};

// Page numbers in m_states; the constructor must add the pages in this order.
enum StateIndex { busyState, emptyState, listState };

// Adding the content to the layout also makes it a child of the new page, whatever parent it was
// created with.
QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// Compares position by position, so the same plugins in another order count as different. The
// version is included because a card is built from its manifest and a new version needs a new
// card.
bool sameIds(const QList<PluginManifest> &a, const QList<PluginManifest> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].version != b[i].version)
            return false;
    }
    return true;
}

} // namespace

// The query is cleared before changed is connected; otherwise the notification could reach rebuild
// while the widgets it uses do not exist yet.
PluginPage::PluginPage(PluginProvider &provider, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
{
    setObjectName(QStringLiteral("pluginPage"));
    // The field starts empty on every opening; the state keeps the last text, which would
    // filter the list by words the user no longer sees.
    if (!m_provider.searchQuery().isEmpty())
        m_provider.setSearchQuery(QString());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pluginHeader"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 12, 20, 12);
    headerLayout->setSpacing(12);
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("pluginSearch"));
    m_search->setPlaceholderText(QStringLiteral("플러그인 검색..."));
    m_search->setAccessibleName(QStringLiteral("플러그인 검색"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(icons::icon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), 18),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(32);
    headerLayout->addWidget(m_search, 1);
    comboaccessibility::install();
    m_category = new QComboBox(header);
    m_category->setObjectName(QStringLiteral("pluginCategory"));
    m_category->setAccessibleName(QStringLiteral("카테고리"));
    m_category->setMinimumWidth(170);
    m_category->setMinimumHeight(32);
    headerLayout->addWidget(m_category);
    outer->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    outer->addWidget(divider);

    m_catalogueNotice = new Notice(Notice::Kind::warning, this);
    m_catalogueNotice->setObjectName(QStringLiteral("catalogueNotice"));
    m_catalogueNotice->setTitle(QStringLiteral("플러그인 목록을 불러오지 못했습니다"));
    // The holder carries the margins. rebuild hides the holder rather than the notice, so no empty
    // strip is left above the list.
    auto *noticeHolder = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(noticeHolder);
    noticeLayout->setContentsMargins(20, 12, 20, 0);
    noticeLayout->addWidget(m_catalogueNotice);
    outer->addWidget(noticeHolder);

    m_states = new QStackedWidget(this);
    m_states->setObjectName(QStringLiteral("pluginStates"));
    auto *spinner = new Spinner(32, this);
    spinner->setObjectName(QStringLiteral("pluginBusy"));
    spinner->setAccessibleName(QStringLiteral("플러그인 목록을 불러오는 중"));
    m_states->addWidget(centred(spinner, m_states));

    auto *empty = new QWidget(m_states);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setSpacing(10);
    auto *box = new IconLabel(QStringLiteral("inventory_2"), 48, empty);
    box->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(box, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(QStringLiteral("사용 가능한 플러그인이 없습니다"), empty);
    emptyText->setObjectName(QStringLiteral("pluginEmpty"));
    emptyText->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    m_states->addWidget(centred(empty, m_states));

    m_scroll = new QScrollArea(m_states);
    m_scroll->setObjectName(QStringLiteral("pluginScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(m_scroll);
    list->setObjectName(QStringLiteral("pluginList"));
    m_cardLayout = new QVBoxLayout(list);
    m_cardLayout->setContentsMargins(20, 16, 20, 16);
    m_cardLayout->setSpacing(12);
    // Takes up the spare height so that a few cards stay at the top. It has to remain the last
    // item, since showMoreCards inserts just before it.
    m_cardLayout->addStretch(1);
    m_scroll->setWidget(list);
    m_states->addWidget(m_scroll);
    outer->addWidget(m_states, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_provider.setSearchQuery(text); });
    // activated comes only from the user's choice, not from setCurrentIndex, so fillCategories can
    // set the index without writing back to the provider.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        // The first entry has no data attached; its invalid value becomes nullopt, meaning no
        // category filter.
        const QVariant value = m_category->itemData(index);
        m_provider.setSelectedCategory(value.isValid() ? std::optional(static_cast<PluginCategory>(value.toInt()))
                                                       : std::nullopt);
    });
    // Adds cards 400 pixels before the end, so the list grows before the user reaches it. With a
    // maximum of 3000 that is from 2600 on, and the new cards then push the maximum further down.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_scroll->verticalScrollBar()->maximum() - 400)
            showMoreCards();
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    connect(&m_provider, &PluginProvider::changed, this, &PluginPage::rebuild);
    setFocusProxy(m_search);
    rebuild();
}

// A widget gets this event each time it is shown again, so the flag limits loading to the first
// time.
void PluginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first frame, so the dialog appears before the catalogue is fetched.
    QTimer::singleShot(0, this, [this] { fireAndForget(m_provider.initialize(), "PluginPage.initialize"); });
}

void PluginPage::fillCategories()
{
    const QMap<PluginCategory, int> counts = m_provider.pluginCountByCategory();
    QStringList texts{QStringLiteral("모든 카테고리")};
    for (const PluginCategory category : kCategoryOrder)
        texts << QStringLiteral("%1 (%2)").arg(label(category)).arg(counts.value(category, 0));
    // True on the first run, when the box holds 0 items against 6 texts. Later runs change only
    // the texts, which keeps the items, their data and the selection in place while the counts
    // change.
    if (m_category->count() != texts.size()) {
        m_category->clear();
        m_category->addItem(texts[0]);
        for (int i = 0; i < int(std::size(kCategoryOrder)); ++i)
            m_category->addItem(texts[i + 1], static_cast<int>(kCategoryOrder[i]));
    } else {
        for (int i = 0; i < texts.size(); ++i)
            m_category->setItemText(i, texts[i]);
    }
    const std::optional<PluginCategory> &selected = m_provider.selectedCategory();
    m_category->setCurrentIndex(selected ? m_category->findData(static_cast<int>(*selected)) : 0);
}

void PluginPage::rebuild()
{
    fillCategories();
    const std::optional<QString> catalogueError = m_provider.catalogueError();
    // The parent is the holder made in the constructor. The error waits for the end of loading, so
    // the notice does not appear beside the spinner.
    m_catalogueNotice->parentWidget()->setVisible(m_provider.isInitialized() && catalogueError.has_value());
    if (catalogueError)
        m_catalogueNotice->setText(QStringLiteral("기본 플러그인만 표시합니다. (%1)").arg(*catalogueError));

    if (!m_provider.isInitialized()) {
        m_states->setCurrentIndex(busyState);
        return;
    }
    QList<PluginManifest> plugins = m_provider.availablePlugins();
    if (plugins.isEmpty()) {
        m_states->setCurrentIndex(emptyState);
    } else {
        m_states->setCurrentIndex(listState);
    }
    // The usual case when only a plugin's state changed. Keeping the cards preserves the scroll
    // position and the number of cards already made.
    if (sameIds(plugins, m_plugins)) {
        for (PluginCard *card : std::as_const(m_cards))
            card->refresh();
        return;
    }
    // The new list must be in place and the old cards gone before showMoreCards runs, because it
    // continues from m_cards.size().
    m_plugins = std::move(plugins);
    qDeleteAll(m_cards);
    m_cards.clear();
    // Moving the bar can itself call showMoreCards through valueChanged, which is harmless here as
    // both lists already belong to the new contents.
    m_scroll->verticalScrollBar()->setValue(0);
    showMoreCards();
}

// Continues where the last step stopped, keeping card i paired with plugin i. For 70 plugins the
// calls bring the total to 30, 60 and 70; after that the loop has nothing to do.
void PluginPage::showMoreCards()
{
    const qsizetype end = qMin<qsizetype>(m_plugins.size(), m_cards.size() + kCardsPerStep);
    for (qsizetype i = m_cards.size(); i < end; ++i) {
        auto *card = new PluginCard(m_plugins[i], m_provider, m_scroll->widget());
        // Before the stretch at the end.
        m_cardLayout->insertWidget(m_cardLayout->count() - 1, card);
        m_cards << card;
    }
}
