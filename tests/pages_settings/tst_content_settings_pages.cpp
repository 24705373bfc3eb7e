// The custom API and custom content pages: typed values stored (secrets through the secret
// layer, addresses checked first), the quote service asked on a local fake, and the quote type
// selector's choice stored by Save.
#include "app/maker/maker_addresses.h"
#include "app/models/quote_model.h"
#include "app/quote/quote_service.h"
#include "app/shell/shell_context.h"
#include "server/http/general_http_client.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings_page_fixture.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Drives the custom content and custom API settings pages by clicks and typed text, and calls the
// quote request on its own as well. Most page tests follow one path: open a page by its QML name,
// act on items found by object name, call restart, then compare what GlobalSettings holds. The
// tests that need a quote point the process-wide quoteService address at a local fake server
// first, because both the direct request and the request that follows Save go to that address.
class TestContentSettingsPages : public QObject {
    Q_OBJECT

    MakerAddresses m_saved = makerAddresses();

    // Finds the input by the naming rule tile name plus "Field". Nothing is cleared before typing,
    // so callers use it on fields that start empty. A QVERIFY that fails here leaves only this
    // helper, and the calling test still runs its next lines.
    static void typeInto(SettingsPageFixture& page, const QString& tile, const QString& text)
    {
        QQuickItem* field = page.view.get(tile + QStringLiteral("Field"));
        QVERIFY(field);
        page.view.click(field);
        page.view.typeText(text);
    }

private slots:
    // QtTest runs this after each test function, failed ones included. The fake server dies with
    // its test, so its address must not stay behind for the next one; m_saved was copied when the
    // test object was built, before a test could change it.
    void cleanup() { makerAddresses() = m_saved; }

    void theQuoteRequestCarriesEachCategoryInOrder()
    {
        FakeHttpServer quotes;
        quotes.route("GET", QStringLiteral("/"), FakeReply::json(R"({"hitokoto":"一言"})"));
        makerAddresses().quoteService = quotes.url(QStringLiteral("/")).toString();
        // The categories become one repeated "c" parameter, in the order given and ahead of the
        // fixed parameters: {b, l} gives "c=b&c=l".
        const std::optional<QString> quote = runTask(fetchQuote(generalHttpClient(), {QStringLiteral("b"), QStringLiteral("l")}));
        QCOMPARE(quote, std::optional<QString>(QStringLiteral("一言")));
        QCOMPARE(quotes.lastRequest().target, QByteArray("/?c=b&c=l&encode=json&charset=utf-8&max_length=15"));

        // a failing service gives no quote
        quotes.route("GET", QStringLiteral("/"), FakeReply::withStatus(500));
        QVERIFY(!runTask(fetchQuote(generalHttpClient(), {QStringLiteral("a")})).has_value());
        // Valid JSON with status 200 still gives no quote when the "hitokoto" key is missing.
        quotes.route("GET", QStringLiteral("/"), FakeReply::json(R"({"other":1})"));
        QVERIFY(!runTask(fetchQuote(generalHttpClient(), {QStringLiteral("a")})).has_value());
    }

    void saveStoresTheTipsAndTheChosenCategories()
    {
        FakeHttpServer quotes;
        quotes.route("GET", QStringLiteral("/"), FakeReply::json(R"({"hitokoto":"山高水长"})"));
        makerAddresses().quoteService = quotes.url(QStringLiteral("/")).toString();
        SettingsPageFixture page("en", {1000, 1700});
        QVERIFY(page.open(QStringLiteral("CustomContentSettingsPage")));
        typeInto(page, QStringLiteral("lyricTipTile"), QStringLiteral("Next: "));
        // Each click adds the placeholder to the text already typed, so "Next: " and two clicks
        // give "Next: {nArtist}{nArtist}".
        page.click(QStringLiteral("variable_nArtist"));
        page.click(QStringLiteral("variable_nArtist"));
        QCOMPARE(page.textOf(QStringLiteral("lyricTipTileField")), QStringLiteral("Next: {nArtist}{nArtist}"));

        page.click(QStringLiteral("hitokotoTile"));
        // The category tile appears only after the quote switch is turned on, so the test waits
        // before clicking it.
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("apiConfigTile"), true); }));
        page.click(QStringLiteral("apiConfigTile"));
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("category_l"), true); }));
        // "l" is clicked before "b" on purpose: the request and the stored list must both read l,
        // b, which a sorted list would not.
        page.click(QStringLiteral("category_l"));
        page.click(QStringLiteral("category_b"));
        page.click(QStringLiteral("selectorBack"));
        page.click(QStringLiteral("saveAction"));
        QTRY_COMPARE(newestNotification(), QStringLiteral("Save Success"));

        QuoteModel& quote = ShellContext::instance().models().quote();
        // Save also makes the shared quote model fetch again, so the new text arrives some time
        // after the success message.
        QVERIFY(waitUntil([&] { return quote.quoteText() == QStringLiteral("山高水长"); }));
        QCOMPARE(quotes.lastRequest().queryValues(QStringLiteral("c")), (QStringList{"l", "b"}));

        page.restart();
        const CustomContentSettings& s = GlobalSettings::instance().customContent;
        QCOMPARE(s.lyricEndingTips, std::optional<QString>(QStringLiteral("Next: {nArtist}{nArtist}")));
        // The list tip was never touched and must come back as no value, not as an empty text.
        QCOMPARE(s.listEndingTips, std::nullopt);
        QCOMPARE(s.hitokotoForList, std::optional<QStringList>(QStringList{"l", "b"}));
    }

    // The quote switch on without a category stores no categories, so it is off next time.
    void anEmptyChoiceStoresNoQuoteService()
    {
        SettingsPageFixture page("en", {1000, 1700});
        QVERIFY(page.open(QStringLiteral("CustomContentSettingsPage")));
        page.click(QStringLiteral("hitokotoTile"));
        page.click(QStringLiteral("saveAction"));
        page.restart();
        QCOMPARE(GlobalSettings::instance().customContent.hitokotoForList, std::nullopt);
    }

    void theAuthorizationAndKeyAreStoredThroughTheSecretLayer()
    {
        SettingsPageFixture page("en", {1000, 1700});
        QVERIFY(page.open(QStringLiteral("CustomApiSettingsPage")));
        // The key tile stays hidden until the translation type needs it; entry 2, stored as baidu,
        // brings it up.
        QVERIFY(!page.view.find(QStringLiteral("appKeyTile"), true));
        typeInto(page, QStringLiteral("authenticationTile"), QStringLiteral("Bearer s3cret"));
        page.choose(QStringLiteral("translationTypeTile"), 2);
        QVERIFY(waitUntil([&] { return page.view.find(QStringLiteral("appKeyTile"), true); }));
        typeInto(page, QStringLiteral("appKeyTile"), QStringLiteral("k3y-value"));
        // both fields show their text masked
        QCOMPARE(page.view.get(QStringLiteral("authenticationTileField"))->property("echoMode").toInt(), 2);

        // Flushed first so that the record read next holds the values just typed.
        PreferenceStore::instance().flush();
        const QString stored = PreferenceStore::instance().text(QStringLiteral("custom_api")).value_or(QString());
        QVERIFY(!stored.isEmpty());
        // Looks for the telling part of each secret in the raw record. The comparisons after the
        // restart are the other half: both values must still come back whole, so leaving them out
        // of the record is not enough.
        QVERIFY2(!stored.contains(QStringLiteral("s3cret")) && !stored.contains(QStringLiteral("k3y-value")), qPrintable(stored));
        page.restart();
        QCOMPARE(GlobalSettings::instance().customApi.authentication, std::optional<QString>(QStringLiteral("Bearer s3cret")));
        QCOMPARE(GlobalSettings::instance().customApi.translationAppKey, std::optional<QString>(QStringLiteral("k3y-value")));
        QCOMPARE(GlobalSettings::instance().customApi.translationType, TranslationType::baidu);
    }

    // An address is checked when the field is left: a bad one is refused and the stored one stays.
    void aBadAddressIsRefusedAndTheStoredOneStays()
    {
        SettingsPageFixture page("en", {1000, 1700});
        GlobalSettings::instance().customApi.lyricUrl = QStringLiteral("https://lyrics.example/api/lyrics");
        QVERIFY(page.open(QStringLiteral("CustomApiSettingsPage")));
        QQuickItem* field = page.view.get(QStringLiteral("lyricUrlTileField"));
        page.view.click(field);
        // Typing adds to what the field holds, so the old address is emptied first; Return then
        // ends the edit and starts the check.
        field->setProperty("text", QString());
        page.view.typeText(QStringLiteral("not an address"));
        page.view.pressKey(Qt::Key_Return);
        QTRY_COMPARE(newestNotification(), QStringLiteral("Please enter an http or https address"));
        QCOMPARE(GlobalSettings::instance().customApi.lyricUrl, std::optional<QString>(QStringLiteral("https://lyrics.example/api/lyrics")));
        // The refused text must also leave the field, which goes back to showing the stored
        // address.
        QTRY_COMPARE(field->property("text").toString(), QStringLiteral("https://lyrics.example/api/lyrics"));

        field->setProperty("text", QString());
        page.view.typeText(QStringLiteral("http://127.0.0.1:9/lyrics"));
        page.view.pressKey(Qt::Key_Return);
        page.restart();
        QCOMPARE(GlobalSettings::instance().customApi.lyricUrl, std::optional<QString>(QStringLiteral("http://127.0.0.1:9/lyrics")));
    }

    void thePathReplacementShowsItsParsedPair()
    {
        SettingsPageFixture page("en", {1000, 1700});
        QVERIFY(page.open(QStringLiteral("CustomApiSettingsPage")));
        QCOMPARE(page.textOf(QStringLiteral("pathReplacementNote")),
                 QStringLiteral("After configuration, you can jump to the corresponding webpage from the song details page."));
        // The C++ literal types /music\,a,/srv. The escaped comma belongs to the path and the
        // plain one splits the pair, giving "/music,a" and "/srv". The note changes from its
        // general hint to that pair without a restart.
        typeInto(page, QStringLiteral("pathReplacementTile"), QStringLiteral("/music\\,a,/srv"));
        QTRY_COMPARE(page.textOf(QStringLiteral("pathReplacementNote")), QStringLiteral("/music,a -> /srv"));
    }
};

QTEST_MAIN(TestContentSettingsPages)
#include "tst_content_settings_pages.moc"
