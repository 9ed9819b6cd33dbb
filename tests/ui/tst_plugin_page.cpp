#include "../plugins/plugin_fixture.h"
#include "base/support/wait_for_task.h"
#include "pages/plugin_page.h"
#include "providers/plugin_provider.h"
#include "widgets/common/notice.h"
#include "widgets/common/pill.h"
#include "widgets/plugins/plugin_card.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using namespace pluginfixture;
using Json = nlohmann::ordered_json;

namespace {

// What a card offers now: the action button's text, "-" while a progress bar stands in for it.
QString actionOf(PluginCard &card)
{
    auto *button = card.findChild<QPushButton *>(QStringLiteral("pluginAction"));
    return button->isVisibleTo(&card) ? button->text() : QStringLiteral("-");
}

PluginCard *cardFor(PluginPage &page, const QString &id)
{
    for (PluginCard *card : page.cards()) {
        if (card->pluginId() == id)
            return card;
    }
    return nullptr;
}

} // namespace

// The plugin page shows the plugin state and turns its buttons into operations; these tests
// run the real manager against a loopback catalogue and real archives.
class TestPluginPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<World> m_world;

    // A plugin offered with a real archive, checked by its digest.
    Json offered(const QString &id, Json extra = Json::object())
    {
        const QByteArray archive = zip({{"model.bin", id.toUtf8()}});
        extra["download_url"] = m_world->serveArchive(id, archive);
        extra["sha256"] = sha256(archive).toStdString();
        extra["download_size"] = 150 * 1024 * 1024;
        return entry(id, extra);
    }

    // A page over a fresh state, shown, with the catalogue loaded.
    static void open(PluginPage &page, PluginProvider &provider)
    {
        page.resize(1060, 680);
        page.show();
        QTRY_VERIFY(provider.isInitialized());
        waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
    }

private Q_SLOTS:
    void init() { m_world = std::make_unique<World>(); }
    void cleanup() { m_world.reset(); }

    // Busy until the first initialisation; then the built-in pair, with counts in the popup
    // and a notice that the catalogue could not be read.
    void opensWithTheBuiltInListWhenTheCatalogueFails()
    {
        PluginProvider provider;
        PluginPage page(provider);
        auto *states = page.findChild<QStackedWidget *>(QStringLiteral("pluginStates"));
        QCOMPARE(states->currentIndex(), 0); // busy: not initialised before the first frame
        open(page, provider);
        QCOMPARE(states->currentIndex(), 2);

        auto *popup = page.findChild<QComboBox *>(QStringLiteral("pluginCategory"));
        QStringList items;
        for (int i = 0; i < popup->count(); ++i)
            items << popup->itemText(i);
        QCOMPARE(items,
                 QStringList({"모든 카테고리", "음성 인식 (1)", "음원 분리 (1)", "영상 처리 (0)", "이미지 처리 (0)",
                              "기타 (0)"}));
        QTRY_VERIFY(page.findChild<Notice *>(QStringLiteral("catalogueNotice"))->isVisibleTo(&page));

        // Choosing a category filters the list; an empty category shows the empty state.
        popup->setCurrentIndex(1);
        Q_EMIT popup->activated(1);
        QCOMPARE(provider.selectedCategory(), std::optional(PluginCategory::speechToText));
        QCOMPARE(page.cards().size(), 1);
        QCOMPARE(page.cards().first()->pluginId(), QStringLiteral("whisper"));
        Q_EMIT popup->activated(4);
        QCOMPARE(states->currentIndex(), 1);
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("pluginEmpty"))->isVisibleTo(&page));
        Q_EMIT popup->activated(0);
        QCOMPARE(provider.selectedCategory(), std::nullopt);
        QCOMPARE(page.cards().size(), 2);
    }

    // The state keeps the search text between openings; a new page starts with an empty field
    // and must not go on filtering by words the user cannot see.
    void reopenedPageDoesNotFilterByHiddenText()
    {
        PluginProvider provider;
        {
            PluginPage first(provider);
            open(first, provider);
            QTest::keyClicks(first.findChild<QLineEdit *>(QStringLiteral("pluginSearch")), QStringLiteral("whis"));
            QCOMPARE(first.cards().size(), 1);
        }
        PluginPage second(provider);
        second.show();
        QCOMPARE(second.findChild<QLineEdit *>(QStringLiteral("pluginSearch"))->text(), QString());
        QCOMPARE(provider.searchQuery(), QString());
        QCOMPARE(second.cards().size(), 2);
    }

    void actionFitsThePluginsState_data()
    {
        QTest::addColumn<QStringList>("platforms");
        QTest::addColumn<bool>("installFirst");
        QTest::addColumn<QString>("offeredVersion"); // the catalogue's version after installing
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("offered here") << QStringList{"linux", "windows"} << false << ""
                                      << "설치" << true;
        QTest::newRow("other systems only") << QStringList{"macos", "windows"} << false << ""
                                            << "미지원" << false;
        QTest::newRow("installed") << QStringList{"linux"} << true << "1.0.0"
                                   << "제거" << true;
        QTest::newRow("installed, newer offered") << QStringList{"linux"} << true << "1.2.0"
                                                  << "업데이트" << true;
    }

    void actionFitsThePluginsState()
    {
        QFETCH(QStringList, platforms);
        QFETCH(bool, installFirst);
        QFETCH(QString, offeredVersion);
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        Json list = Json::array();
        for (const QString &name : platforms)
            list.push_back(name.toStdString());
        m_world->serveCatalogue({offered(QStringLiteral("tool"), {{"supported_platforms", list}})});
        PluginProvider provider;
        if (installFirst) {
            waitForTask(provider.initialize());
            waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
            QVERIFY(waitForTask(provider.installPlugin(QStringLiteral("tool"))));
            m_world->serveCatalogue({offered(
                QStringLiteral("tool"), {{"supported_platforms", list}, {"version", offeredVersion.toStdString()}})});
            waitForTask(PluginManagerSingleton::instance().initialize()); // reads the catalogue again
            waitForTask(PluginManagerSingleton::instance().waitForCatalogue());
        }
        PluginPage page(provider);
        open(page, provider);
        PluginCard *card = cardFor(page, QStringLiteral("tool"));
        QVERIFY(card);
        QCOMPARE(actionOf(*card), action);
        QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("pluginAction"))->isEnabled(), enabled);
        QCOMPARE(card->findChild<QWidget *>(QStringLiteral("installedMark"))->isVisibleTo(card), installFirst);
        // One action, and beside "업데이트" a way to remove the version installed.
        QStringList shown;
        for (QPushButton *button : card->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(card))
                shown << button->text();
        }
        const bool update = action == QStringLiteral("업데이트");
        QCOMPARE(shown, update ? QStringList({action, QStringLiteral("제거")}) : QStringList{action});
        // The version on disk, and the one offered beside it only when it is newer.
        QCOMPARE(card->findChild<Pill *>(QStringLiteral("pluginVersion"))->text(), QStringLiteral("v1.0.0"));
        auto *newer = card->findChild<Pill *>(QStringLiteral("pluginOfferedVersion"));
        QCOMPARE(newer->isVisibleTo(card), update);
        if (update)
            QCOMPARE(newer->text(), QStringLiteral("새 버전 v1.2.0"));
    }

    // Clicking "설치" runs the real install: the card shows its progress, then "제거"; "제거"
    // takes it away again and the card offers "설치".
    void installAndRemoveFromTheCard()
    {
        m_world->serveCatalogue({offered(QStringLiteral("tool"), {{"features", {"빠름", "정확함"}}})});
        PluginProvider provider;
        PluginPage page(provider);
        open(page, provider);
        QStringList seen; // every distinct look of the card while the operations run
        connect(&provider, &PluginProvider::changed, &page, [&] {
            if (PluginCard *card = cardFor(page, QStringLiteral("tool"))) {
                const QString look = actionOf(*card) == QLatin1String("-")
                    ? card->findChild<QLabel *>(QStringLiteral("pluginProgressMessage"))->text()
                    : actionOf(*card);
                if (seen.isEmpty() || seen.last() != look)
                    seen << look;
            }
        });
        QTest::mouseClick(
            cardFor(page, QStringLiteral("tool"))->findChild<QPushButton *>(QStringLiteral("pluginAction")),
            Qt::LeftButton);
        QTRY_COMPARE(actionOf(*cardFor(page, QStringLiteral("tool"))), QStringLiteral("제거"));
        QVERIFY2(seen.contains(QStringLiteral("다운로드 중...")), qPrintable(seen.join(QLatin1Char('|'))));
        QVERIFY(QFileInfo::exists(m_world->pluginDirectory() + QStringLiteral("/tool/model.bin")));
        QVERIFY(
            cardFor(page, QStringLiteral("tool"))->findChild<QWidget *>(QStringLiteral("installedMark"))->isVisible());

        QTest::mouseClick(
            cardFor(page, QStringLiteral("tool"))->findChild<QPushButton *>(QStringLiteral("pluginAction")),
            Qt::LeftButton);
        QTRY_COMPARE(actionOf(*cardFor(page, QStringLiteral("tool"))), QStringLiteral("설치"));
        QVERIFY(!QFileInfo::exists(m_world->pluginDirectory() + QStringLiteral("/tool")));
    }

    // A failed install is not silent: the card says why, and offers "설치" again.
    void failedInstallSaysWhy()
    {
        Json tool = offered(QStringLiteral("tool"));
        tool["download_url"] = m_world->server.url(QStringLiteral("/missing.zip")).toString().toStdString();
        m_world->serveCatalogue({tool});
        PluginProvider provider;
        PluginPage page(provider);
        open(page, provider);
        PluginCard *card = cardFor(page, QStringLiteral("tool"));
        auto *failure = card->findChild<QLabel *>(QStringLiteral("pluginFailure"));
        QVERIFY(!failure->isVisibleTo(card));
        QTest::mouseClick(card->findChild<QPushButton *>(QStringLiteral("pluginAction")), Qt::LeftButton);
        QTRY_VERIFY(failure->isVisibleTo(card));
        QVERIFY2(failure->text().contains(QLatin1String("404")), qPrintable(failure->text()));
        QCOMPARE(actionOf(*card), QStringLiteral("설치"));
        QVERIFY(!provider.getProgress(QStringLiteral("tool")));
    }

    // Cards are made as the list scrolls: a catalogue of thousands opens without thousands
    // of widgets, and scrolling to the end brings the next ones.
    void largeCatalogueMakesCardsAsNeeded()
    {
        QList<Json> entries;
        for (int i = 0; i < 2000; ++i)
            entries << entry(QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0')));
        m_world->serveCatalogue(entries);
        PluginProvider provider;
        PluginPage page(provider);
        open(page, provider);
        QCOMPARE(page.cards().size(), PluginPage::kCardsPerStep);
        auto *bar = page.findChild<QScrollArea *>(QStringLiteral("pluginScroll"))->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCOMPARE(page.cards().size(), 2 * PluginPage::kCardsPerStep);
        QCOMPARE(page.cards().last()->pluginId(), QStringLiteral("p0059"));
    }
};

QTEST_MAIN(TestPluginPage)
#include "tst_plugin_page.moc"
