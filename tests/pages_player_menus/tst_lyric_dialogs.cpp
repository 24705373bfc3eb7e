// The switch-lyrics dialog and the lyrics page over a real database, the confirmation posted
// to a local fake, and the full-screen layer's slide.

#include "app/shell/full_screen_player_flag.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/lyrics_page/lyrics_page_controller.h"
#include "pages/switch_lyrics/switch_lyrics_controller.h"
#include "settings/global_settings.h"

#include "fakes/subsonic/fake_subsonic_server.h"
#include "server/subsonic/subsonic_service.h"
#include "support/current_server_fixture.h"
#include "support/fake_http_server.h"
#include "pages_server_setup/page_shots.h"
#include "app/theme/app_theme.h"
#include "pages/song_menu/song_menu_controller.h"
#include "support/qml_test_view.h"
#include "support/queue_fixture.h"
#include "support/shown_messages.h"
#include "support/text_line_spacing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// Used to look for the confirmation failure, which arrives as a listed notification; the plain
// toasts in this file are read through plainToastMessage() instead. An empty list gives an empty
// string.
QString lastToast()
{
    NotificationList* list = ToastCenter::instance().notifications();
    return list->rowCount() == 0 ? QString()
                                 : list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
}

// One song "s1" in the library; the dialog's searches are answered by `candidates`.
struct LyricFixture {
    // Stores the song and connects a client to the fake, but starts no queue. It also sets the
    // locale to English, so a test that wants another language has to switch after building the
    // fixture.
    LyricFixture()
    {
        setAppLocale(QLocale(QLocale::English));
        song = test::songRow("s1");
        test::storeSongs({song});
        item = test::itemsOf({song}).first();
        server = std::make_unique<test::CurrentServerFixture>([this](ServerConfig& config, HttpClient* http) {
            config.hosts = {HostInfo{fake.baseUrl(), true}};
            config.credentialsFor(QStringLiteral("ann"))->password = QStringLiteral("pw");
            return std::make_shared<SubsonicService>(config, http);
        });
    }
    // Starts from the program's own environment and replaces the parts that would leave the test:
    // server, song lookup, search, settings and the update of the playing song. Most replacements
    // capture this fixture, so a dialog built from the result must not outlive it.
    SwitchLyricsEnvironment env()
    {
        SwitchLyricsEnvironment e = SwitchLyricsEnvironment::programDefaults();
        // the song comes from the library
        e.server = [this] { return server->client(); };
        // This coroutine can suspend while it waits for the database. It captures nothing and
        // takes the id by value, because captures live in the lambda object and could be gone when
        // it resumes.
        e.loadSong = [](std::shared_ptr<MusicService>, QString itemId) -> QCoro::Task<std::optional<SongRow>> {
            co_return co_await songById(test::songRow(itemId).rowKey);
        };
        // The options are recorded and the candidates are read at the time of the call, so a test
        // can change `candidates` between two searches.
        e.search = [this](SongRow, LyricSearchOptions options) -> QCoro::Task<LyricSearchResult> {
            searches << options;
            co_return LyricSearchResult{DataSourceType::server, candidates};
        };
        // The settings are fetched anew with each call, so a change to `settings` also reaches a
        // dialog that was built before it.
        e.settings = [this] { return settings; };
        // Keeps just the lyric of the updated item. As long as nobody calls this, playingLyric
        // stays without a value.
        e.updatePlaying = [this](const QueueItem& updated) { playingLyric = updated.lyric; };
        return e;
    }
    // Reads the database again on each call. No value can mean two things: the song has no local
    // row, or the row has no saved lyric.
    std::optional<QString> savedLyric()
    {
        const auto local = test::runTask(localSongById(song.rowKey));
        return local ? local->savedLyrics : std::nullopt;
    }

    test::QueueFixture f;
    test::FakeSubsonicServer fake{QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin")};
    std::unique_ptr<test::CurrentServerFixture> server;
    SongRow song;
    QueueItem item;
    // The two candidates differ in id and in time stamp, so a stored lyric shows which of them was
    // chosen.
    QList<LyricsInfo> candidates{{QStringLiteral("One"), QStringLiteral("A"), QStringLiteral("c1"), QStringLiteral("x"),
                                  QStringLiteral("[00:01.00]first")},
                                 {QStringLiteral("Two"), QStringLiteral("B"), QStringLiteral("c2"), QStringLiteral("x"),
                                  QStringLiteral("[00:02.00]second")}};
    QList<LyricSearchOptions> searches;
    CustomApiSettings settings;
    std::optional<QString> playingLyric;
};

} // namespace

class TestLyricDialogs : public QObject {
    Q_OBJECT

private slots:
    void theFirstSearchAsksForTenCandidates()
    {
        LyricFixture l;
        SwitchLyricsController dialog(l.env());
        dialog.setItem(l.item);
        test::runTask(dialog.searchRun());
        QCOMPARE(l.searches.size(), 1);
        QCOMPARE(l.searches[0].limit, 10);
        QCOMPARE(*l.searches[0].title, l.item.title);
        // The first search names no source; the choice is left to the search itself.
        QVERIFY(!l.searches[0].source);
        QCOMPARE(dialog.results().size(), 2);
        QVERIFY(!dialog.loading());
        // a new search with fewer candidates brings the selection back inside the list
        dialog.setSelectedIndex(1);
        // One candidate is left, so the selected index 1 would now point past the end and has to
        // become 0.
        l.candidates = l.candidates.mid(0, 1);
        test::runTask(dialog.searchRun());
        QCOMPARE(dialog.selectedIndex(), 0);
    }

    void aFailedSearchClearsTheLoadingFlag()
    {
        LyricFixture l;
        SwitchLyricsEnvironment env = l.env();
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception therefore travels inside the task and comes out where the search is awaited,
        // as a failed request would, and not from the call itself.
        env.search = [](SongRow, LyricSearchOptions) -> QCoro::Task<LyricSearchResult> {
            throw std::runtime_error("down");
            co_return LyricSearchResult{};
        };
        SwitchLyricsController dialog(env);
        dialog.setItem(l.item);
        // The exception must pass through searchRun() to the caller, and the loading flag has to
        // be cleared on that way out too.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::runTask(dialog.searchRun()));
        QVERIFY(!dialog.loading());
    }

    // The chosen lyric is stored, shown at once, and confirmed with the API's body; a 500 says so.
    void theChosenLyricIsSavedAndConfirmed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failureShown");
        QTest::newRow("confirmed") << 200 << false;
        QTest::newRow("server error") << 500 << true;
    }
    void theChosenLyricIsSavedAndConfirmed()
    {
        QFETCH(int, status);
        QFETCH(bool, failureShown);
        LyricFixture l;
        test::FakeHttpServer api;
        test::FakeReply reply;
        reply.status = status;
        api.route("POST", QStringLiteral("/confirm"), reply);
        // The confirmation goes to a second local server, separate from the Subsonic fake, so its
        // requests can be counted on their own.
        l.settings.lyricConfirmUrl = api.url(QStringLiteral("/confirm")).toString();
        l.settings.authentication = QStringLiteral("Bearer t");
        SwitchLyricsController dialog(l.env());
        dialog.setItem(l.item);
        test::runTask(dialog.searchRun());
        dialog.setSelectedIndex(1);
        test::runTask(dialog.applyChosenLyric(l.candidates[1].lyric, QStringLiteral("c2")));
        // These checks hold for both rows: a confirmation that is answered with 500 must not undo
        // the saved lyric or the one shown for the playing song.
        QCOMPARE(l.savedLyric(), std::optional(QStringLiteral("[00:02.00]second")));
        QCOMPARE(l.playingLyric, std::optional(QStringLiteral("[00:02.00]second")));
        // Exactly one request also means that a failed confirmation is not sent again within the
        // run.
        QCOMPARE(api.requestCount(QStringLiteral("/confirm")), 1);
        const test::RecordedRequest sent = api.lastRequest();
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer t"));
        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(body.value("title").toString(), l.item.title);
        QCOMPARE(body.value("artist").toString(), l.item.artist);
        QCOMPARE(body.value("album").toString(), l.item.album);
        QCOMPARE(body.value("path").toString(), l.item.path);
        QCOMPARE(body.value("lyrics").toString(), QStringLiteral("[00:02.00]second"));
        QCOMPARE(body.value("lyricsId").toString(), QStringLiteral("c2"));
        // The failure message is waited for, as it may appear after the run has ended. In the
        // successful case the last toast just has to be a different one.
        if (failureShown)
            QVERIFY(test::waitUntil([] { return lastToast() == QStringLiteral("Confirmation Failed"); }));
        else
            QVERIFY(lastToast() != QStringLiteral("Confirmation Failed"));
    }

    void disablingStoresNoLyrics_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en" << "No lyrics";
        QTest::newRow("zh") << "zh_CN" << "暂无歌词";
    }
    void disablingStoresNoLyrics()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        LyricFixture l;
        // The locale is switched after the fixture is built, because its constructor sets English.
        setAppLocale(QLocale(locale));
        SwitchLyricsController dialog(l.env());
        dialog.setItem(l.item);
        // No lyric and no id is the way to say that the song shall have none. What gets stored is
        // then a text in the current language and not an empty field, so the song still counts as
        // having a saved lyric.
        test::runTask(dialog.applyChosenLyric(std::nullopt, std::nullopt));
        QCOMPARE(l.savedLyric(), std::optional(text));
        setAppLocale(QLocale(QLocale::English));
    }

    void saveWithABlankCandidateKeepsTheDialog()
    {
        LyricFixture l;
        // Two spaces are not an empty string, so the check has to ignore white space. The first
        // candidate is changed because nothing selects another one.
        l.candidates[0].lyric = QStringLiteral("  ");
        SwitchLyricsController dialog(l.env());
        dialog.setItem(l.item);
        test::runTask(dialog.searchRun());
        // False tells the caller that nothing was saved and that the dialog should stay open.
        QVERIFY(!dialog.save());
        QCOMPARE(ToastCenter::instance().plainToastMessage(), QStringLiteral("No lyrics found"));
    }

    void theSecondLinkNeedsALyricSource()
    {
        LyricFixture l;
        SwitchLyricsController dialog(l.env());
        QVERIFY(!dialog.customSourceAvailable());
        // The address is never contacted here: having one in the settings is enough to offer the
        // second source. The dialog already exists at this point, so it must read the settings
        // again.
        l.settings.lyricUrl = QStringLiteral("http://127.0.0.1:1/lyrics");
        QVERIFY(dialog.customSourceAvailable());
        QCOMPARE(dialog.switchSourceText(), QStringLiteral("Use custom lyrics source"));
    }

    // The page's text: offset baked in unless cancelled, translation split when asked.
    void lyricsPageText_data()
    {
        QTest::addColumn<bool>("applyOffset");
        QTest::addColumn<bool>("separate");
        QTest::addColumn<QString>("text");
        // The offset of 1000 ms is taken away from the stamp: 2.00 s becomes 1.000 s. Shifted
        // stamps are written with three decimals, while untouched ones keep the two they were
        // stored with.
        QTest::newRow("offset applied") << true << false << "[00:01.000]Hello 你好";
        QTest::newRow("as stored") << false << false << "[00:02.00]Hello 你好";
        QTest::newRow("split") << false << true << "[00:02.00]Hello\n[00:02.00]你好";
    }
    void lyricsPageText()
    {
        QFETCH(bool, applyOffset);
        QFETCH(bool, separate);
        QFETCH(QString, text);
        SongRow song = test::songRow("s1");
        LocalSongRow local;
        local.id = song.rowKey;
        local.lyricOffset = 1000;
        local.savedLyrics = QStringLiteral("[00:02.00]Hello 你好");
        song.local = local;
        const QString shown = lyricTextForCopy(song, applyOffset, separate, false, {});
        // The split text is checked by its parts: the translation is there, and two stamps begin
        // with [00:02, one for each half of the line. The number of decimals is left open.
        if (!separate)
            QCOMPARE(shown, text);
        else
            QVERIFY2(shown.contains(QStringLiteral("你好")) && shown.count(QStringLiteral("[00:02")) == 2, qPrintable(shown));
    }

    // The lyrics page spaces its lines by one and a half, still after its text changes.
    void theLyricsPageSpacesItsLines()
    {
        LyricFixture l;
        LocalSongRow local;
        local.id = l.song.rowKey;
        // The offset is what gives the page two different texts: stamps start at 1.000 s with it
        // and at 2.00 s once it is cancelled in the menu. That makes the wait for each text
        // reliable.
        local.lyricOffset = 1000;
        local.savedLyrics = QStringLiteral("[00:02.00]The first line\n[00:04.00]第二行歌词\n[00:06.00]A third line");
        test::runTask(saveLocalSong(local));
        QmlTestView view({1000, 640});
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("LyricsInfoPage { anchors.fill: parent; songId: 's1' }"))));
        QQuickItem* text = view.get(QStringLiteral("lyricsText"));
        QVERIFY(test::waitUntil([&] { return text->property("text").toString().startsWith(QStringLiteral("[00:01.000]")); }));
        // The spacing is measured from the laid-out text, so it gets a small margin instead of an
        // exact comparison.
        QVERIFY2(qAbs(test::lineSpacingOf(text) - 1.5) < 0.05, qPrintable(QString::number(test::lineSpacingOf(text))));
        QVERIFY(text->property("selectByMouse").toBool());
        view.click(view.get(QStringLiteral("lyricsMore")));
        QVERIFY(view.clickWhenShown(QStringLiteral("lyricsOffsetEntry")));
        QVERIFY(test::waitUntil([&] { return text->property("text").toString().startsWith(QStringLiteral("[00:02.00]")); }));
        QVERIFY2(qAbs(test::lineSpacingOf(text) - 1.5) < 0.05, qPrintable(QString::number(test::lineSpacingOf(text))));
    }

    void savingTheLyricsPageClearsTheOffset()
    {
        LyricFixture l;
        LocalSongRow local;
        local.id = l.song.rowKey;
        local.lyricOffset = 1000;
        local.savedLyrics = QStringLiteral("[00:02.00]line");
        test::runTask(saveLocalSong(local));
        LyricsPageEnvironment env = LyricsPageEnvironment::programDefaults();
        // The song is read from the test's database by its key, so the page needs no server.
        env.loadSong = [](QString itemId) -> QCoro::Task<std::optional<SongRow>> {
            co_return co_await songById(test::songRow(itemId).rowKey);
        };
        LyricsPageController page(env);
        page.setSongId(QStringLiteral("s1"));
        QVERIFY(test::waitUntil([&] { return !page.text().isEmpty(); }));
        // The page already shows the shifted time, and this is the text that saving will store.
        QCOMPARE(page.text(), QStringLiteral("[00:01.000]line"));
        test::runTask(page.saveRun());
        const auto stored = test::runTask(localSongById(l.song.rowKey));
        QCOMPARE(stored->savedLyrics, std::optional(QStringLiteral("[00:01.000]line")));
        // The stored text now contains the shift, so the offset must go with the same save. If it
        // stayed, the next load would subtract 1000 ms again and show the line at 0 s instead of 1
        // s.
        QVERIFY(!stored->lyricOffset);
        QCOMPARE(page.text(), QStringLiteral("[00:01.000]line"));
    }

    // "Translate Lyrics" from the lyrics page's menu with the translation service out of reach:
    // the page says once that nothing came back, its text stays, and the entry asks again.
    void aTranslationThatGetsNothingSaysSo()
    {
        LyricFixture l;
        LocalSongRow local;
        local.id = l.song.rowKey;
        local.savedLyrics = QStringLiteral("[00:02.00]The first line\n[00:04.00]A second line");
        test::runTask(saveLocalSong(local));
        // These are the program's global settings, changed through a reference because the page is
        // built by QML and takes no environment from the test. The copy is put back at the end.
        CustomApiSettings& api = GlobalSettings::instance().customApi;
        const CustomApiSettings before = api;
        api.translationType = TranslationType::google;
        // The address points to a port of this machine where no service is expected, so the
        // request fails without leaving the computer.
        api.googleTranslateUrl = QStringLiteral("http://127.0.0.1:9/translate_a/single");
        QmlTestView view({1000, 640});
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("LyricsInfoPage { anchors.fill: parent; songId: 's1' }"))));
        QQuickItem* text = view.get(QStringLiteral("lyricsText"));
        QVERIFY(test::waitUntil([&] { return text->property("text").toString().contains(QStringLiteral("A second line")); }));
        const QString shown = text->property("text").toString();
        // The second round repeats the same steps to show that a failed attempt leaves the menu
        // entry usable. The message recorder is new in each round, so it holds just that round's
        // messages.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            test::ShownMessages messages;
            view.click(view.get(QStringLiteral("lyricsMore")));
            QVERIFY(view.clickWhenShown(QStringLiteral("lyricsTranslateEntry")));
            QVERIFY2(test::waitUntil([&] { return !messages.texts.isEmpty(); }, 30000), qPrintable(QString::number(attempt)));
            // Events run on for half a second after the first message, so that a second one would
            // be caught by the comparison below.
            test::processEvents(500);
            QCOMPARE(messages.texts, QStringList{translationGotNothingText()});
            QCOMPARE(text->property("text").toString(), shown);
            // the entry offers the translation again, not its cancelling
            QObject* controller = view.get(QStringLiteral("lyricsInfoPage"))->property("controller").value<QObject*>();
            QVERIFY(controller);
            // The entry's text depends on the translation state; still offering to translate means
            // that the failed attempt was not taken for a finished one.
            QCOMPARE(controller->property("translateEntry").toString(), QStringLiteral("Translate Lyrics"));
        }
        api = before;
    }

    void translatingWithoutAnEngineSaysSo()
    {
        // Only these two functions are set, and no song is given. The run therefore has to stop at
        // the null engine before it needs anything else.
        LyricsPageEnvironment env;
        env.settings = [] { return CustomApiSettings{}; };
        env.engineFor = [](const CustomApiSettings&) { return std::shared_ptr<LyricTranslationEngine>(); };
        LyricsPageController page(env);
        test::runTask(page.translateRun());
        QVERIFY(!page.showTranslation());
        QCOMPARE(ToastCenter::instance().plainToastMessage(), QStringLiteral("Please configure the translation service to use"));
    }

    // The layer slides in over 200 ms and, closed, takes no clicks.
    void theFullScreenPlayerSlides()
    {
        test::QueueFixture f;
        // The flag is shared by the whole process, so it is closed before the view is loaded and
        // the layer starts from a known state.
        FullScreenPlayerFlag::instance().setOpen(false);
        QmlTestView view({1000, 700});
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("FullScreenPlayer { objectName: 'fsp'; anchors.fill: parent }"))));
        QQuickItem* layer = view.get(QStringLiteral("fsp"));
        QVERIFY(!layer->isVisible());
        QVERIFY(!layer->isEnabled());
        QElapsedTimer clock;
        clock.start();
        FullScreenPlayerFlag::instance().setOpen(true);
        // Input follows the flag at once, while position and visibility follow the slide. That is
        // why enabled is checked directly and the others are waited for.
        QVERIFY(layer->isEnabled());
        QVERIFY(test::waitUntil([&] { return layer->property("progress").toReal() > 0 && layer->isVisible(); }));
        QVERIFY(test::waitUntil([&] { return layer->property("progress").toReal() == 1.0; }, 5000));
        // The clock starts just before the flag is set. The lower limit of 150 ms leaves room for
        // timer inaccuracy and still rules out a jump straight to the end.
        QVERIFY(clock.elapsed() >= 150);
        QVERIFY(view.find(QStringLiteral("fullScreenLyrics"), true));
        FullScreenPlayerFlag::instance().setOpen(false);
        // While closing, the layer stops taking clicks immediately but stays visible until the
        // slide has ended.
        QVERIFY(!layer->isEnabled());
        QVERIFY(test::waitUntil([&] { return !layer->isVisible(); }, 5000));
        // The lyrics inside are gone after closing as well, not just hidden behind an invisible
        // layer.
        QVERIFY(!view.find(QStringLiteral("fullScreenLyrics"), true));
    }

    // Pictures of the menu, the sheets, the dialog, the lyrics page and the full-screen player.
    void pictures_data() { test::PageShots::addRows(); }
    void pictures()
    {
        // Without a target folder there is nowhere to write, so the test is skipped before the
        // fixture is built.
        if (test::PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const test::PageShots shots;
        LyricFixture l;
        // This has to come after the fixture, whose constructor sets English; otherwise the
        // pictures for another language would be taken in English.
        setAppLocale(QLocale(QString::fromLatin1(test::PageShots::rowLocale())));
        LocalSongRow local;
        local.id = l.song.rowKey;
        local.savedLyrics = QStringLiteral("[00:01.00]The first line of the song\n[00:03.00]第二行歌词\n[00:05.00]A third line, a little longer than the others");
        test::runTask(saveLocalSong(local));
        // Each pair holds the picture's name and the QML to show. The popups are opened when their
        // scene is complete, since the layer they appear in has to exist first.
        const QList<std::pair<QString, QString>> scenes{
            {QStringLiteral("song_menu"), QStringLiteral("Component.onCompleted: PopupLayer.show('SongDetailPanel', { songId: 's1' })")},
            {QStringLiteral("add_to_playlist"), QStringLiteral("Component.onCompleted: PopupLayer.show('AddToPlaylistPanel', { songs: ['s1'] })")},
            {QStringLiteral("switch_lyrics"), QStringLiteral("Component.onCompleted: PopupLayer.show('SwitchLyricsDialog', { item: theItem }, true)")},
            {QStringLiteral("lyrics_page"), QStringLiteral("LyricsInfoPage { anchors.fill: parent; songId: 's1' }")},
            {QStringLiteral("full_screen_player"), QStringLiteral("FullScreenPlayer { anchors.fill: parent }")},
        };
        // The dialog opened from QML takes its environment from this global. It now holds
        // functions that capture the local fixture, so the defaults are put back below before `l`
        // is destroyed.
        switchLyricsEnvironment() = l.env();
        for (const auto& [name, qml] : scenes) {
            // The flag is open only for the full-screen scene and is set before the view loads, so
            // the layer does not cover the other pictures.
            FullScreenPlayerFlag::instance().setOpen(name == QLatin1String("full_screen_player"));
            QmlTestView view({1000, 640});
            QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background }\n") + qml,
                                                         QStringLiteral("property var theItem")),
                              {{"theItem", QVariant::fromValue(l.item)}}));
            // A fixed wait lets loading and opening animations finish, as the scenes have no
            // common sign that they are ready.
            QTest::qWait(1200);
            QVERIFY(view.savePng(shots.path(name)));
            // The popup layer outlives the view, so it is closed, and its closing awaited, before
            // the next scene; otherwise an old panel could appear in the next picture.
            PopupLayer::instance().hide();
            QVERIFY(test::waitUntil([] { return !PopupLayer::instance().isVisible(); }));
        }
        FullScreenPlayerFlag::instance().setOpen(false);
        switchLyricsEnvironment() = SwitchLyricsEnvironment::programDefaults();
        setAppLocale(QLocale(QLocale::English));
    }
};

QTEST_MAIN(TestLyricDialogs)
#include "tst_lyric_dialogs.moc"
