// The full-screen player, its lyric view and volume pill, the switch-lyrics dialog and the lyrics
// page, reached as a user reaches them: in the main window's shell with the app-wide layers, over
// the program's player service and its queue controller (a fake back-end plays), its composition
// of panels, its media-controls service on the session bus and its keep-screen-awake request.

#include "app/artist_navigation/artist_openers.h"
#include "app/covers/playing_cover_controller.h"
#include "app/media_session/create_media_session.h"
#include "app/pictures/app_pictures.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/shell/shell_context.h"
#include "app/covers/queue_cover_hooks.h"
#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "database/local_song_store.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "fakes/subsonic/fake_subsonic_server.h"
#include "model/app_localizations.h"
#include "pages/program/program_composition.h"
#include "pages_server_setup/page_shots.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/subsonic/subsonic_service.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include "support/current_server_fixture.h"
#include "support/fake_http_server.h"
#include "support/fake_player_backend.h"
#include "support/fake_screen_saver.h"
#include "support/qml_test_view.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDBusConnection>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;
using namespace std::chrono_literals;

namespace {

const QString kSavedLyric = QStringLiteral("[00:01.00]Morning tide\n[00:02.00]Over the stones\n[00:03.00]Into the light");
const QString kCandidate = QStringLiteral("[00:01.00]candidate one\n[00:02.00]candidate two\n[00:04.00]candidate three");

QString lastToast()
{
    NotificationList* list = ToastCenter::instance().notifications();
    return list->rowCount() == 0 ? QString()
                                 : list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
}

// The first item below `root` (itself included) with this objectName.
QQuickItem* findUnder(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findUnder(child, name))
            return found;
    }
    return nullptr;
}

void collectUnder(QQuickItem* root, const QString& name, QList<QQuickItem*>& found)
{
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem* child : root->childItems())
        collectUnder(child, name, found);
}

// Google's web reply: the translation of "q" in angle brackets.
FakeReply googleAnswer(const RecordedRequest& r)
{
    const QString q = r.query("q");
    QJsonArray pieces;
    pieces.append(QJsonArray{"<" + q + ">", q});
    return FakeReply::json(QJsonDocument(QJsonArray{pieces, QJsonValue(), "en"})).delayed(150);
}

QString pictureFile(const QString& folder, const QString& name, QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    image.save(path);
    return path;
}

} // namespace

class TestPlayerPagesInShell : public QObject {
    Q_OBJECT

    // The program's player service over a fake back-end; one per process, as in the program.
    std::unique_ptr<TempAppFolder> m_folder;
    std::shared_ptr<Database> m_db;
    QueueSettings m_playback;
    PlayQueueController* m_controller = nullptr;
    FakeBackend* m_backend = nullptr;
    QHash<QString, QString> m_covers;   // album id -> picture file
    QList<SongRow> m_rows;
    std::unique_ptr<FakeSubsonicServer> m_fake;
    std::unique_ptr<CurrentServerFixture> m_server;
    std::unique_ptr<AppRouter> m_router;
    std::unique_ptr<ShellContext> m_shell;
    std::unique_ptr<QmlTestView> m_view;
    FakeHttpServer m_api;

    PlayerService& player() { return PlayerService::instance(); }

    // The main window's shell with the app-wide layers, as Main.qml stacks them.
    void loadShell(QSize size = {1000, 600})
    {
        m_view = std::make_unique<QmlTestView>(size);
        QVERIFY(m_view->load(QmlTestView::withAppLayers(QStringLiteral(
            // the window's own ground, as Main.qml paints it
            "Rectangle { anchors.fill: parent; color: AppTheme.background }\n"
            "MainWindowShell { anchors.fill: parent }"))));
        m_view->waitForFrame();
    }
    QQuickItem* get(const char* name) { return m_view->get(QString::fromLatin1(name)); }
    QQuickItem* shown(const char* name) { return m_view->find(QString::fromLatin1(name), true); }
    QQuickItem* under(const char* root, const char* name) { return findUnder(get(root), QString::fromLatin1(name)); }
    // The user opens the full-screen player from the cover in the player bar.
    void openFullScreen()
    {
        QQuickItem* thumb = shown("coverThumbnail");
        QVERIFY(thumb);
        m_view->pointAndClick(thumb);
        QQuickItem* layer = get("fullScreenPlayer");
        QVERIFY(waitUntil([&] { return layer->property("progress").toReal() == 1.0; }, 10000));
        m_view->waitForFrame();
    }
    void closeFullScreen()
    {
        if (!FullScreenPlayerFlag::instance().isOpen())
            return;
        m_view->pointAndClick(get("fullScreenClose"));
        QVERIFY(waitUntil([&] { return !get("fullScreenPlayer")->isVisible(); }, 10000));
    }
    void play(int index)
    {
        runTask(m_controller->playPlayQueue(pageQueue(itemsOf(m_rows), index)));
        QVERIFY(waitUntil([&] { return m_controller->runningAnnouncements() == 0; }, 10000));
        QVERIFY(waitUntil([&] { return m_controller->currentItem() && m_controller->currentItem()->coverFile; }, 10000));
    }
    void playing(bool on)
    {
        m_backend->playing = on;
        m_backend->report(PlayerEvent::ofPlaying(on));
    }
    // The song has played this far; pages made from now on start there too.
    void at(std::chrono::milliseconds position)
    {
        m_backend->positionValue = position;
        m_backend->report(PlayerEvent::ofPosition(PlaybackProgress{position, 0ms, 200s}));
    }
    // The lyric menu of the full-screen lyric view, then its entry.
    void openSwitchLyrics()
    {
        m_view->pointAndClick(under("fullScreenLyrics", "lrcBadge"));
        QQuickItem* entry = nullptr;
        QVERIFY(waitUntil([&] { return (entry = shown("switchLyricsItem")) != nullptr; }));
        m_view->pointAndClick(entry);
        QVERIFY(waitUntil([&] { return shown("switchLyricsPage_0") != nullptr; }, 10000));
        QTest::qWait(300);   // the popup's entrance
        m_view->waitForFrame();
    }

    // The full-screen player open over the playing song with the circle style and power save
    // off, its disc turned past 20°.
    void turnTheFullScreenDisc(QQuickItem*& disc)
    {
        ThemeSettings& theme = GlobalSettings::instance().theme;
        theme.powerSaveMode = false;
        theme.albumCoverStyle = AlbumCoverStyle::circle;
        loadShell();
        openFullScreen();
        QQuickItem* spinner = under("fullScreenDisc", "discSpinner");
        QVERIFY(spinner);
        playing(true);
        QVERIFY2(waitUntil([&] { return spinner->rotation() > 20; }, 20000), qPrintable(QString::number(spinner->rotation())));
        disc = spinner;
    }
private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus: run under dbus-run-session");
        setAppLocale(QLocale(QLocale::English));
        m_folder = std::make_unique<TempAppFolder>();
        GlobalSettings::instance().reset();
        PreferenceStore::instance().open(QDir(m_folder->support()).filePath(QStringLiteral("preferences.json")));
        m_db = runTask(openDatabase());
        setAppDatabase(m_db);
        composeProgram();

        // two songs of two albums, each with its own cover; the first has a saved lyric
        m_rows = {songRow(QStringLiteral("s1")), songRow(QStringLiteral("s2"))};
        m_rows[1].albumId = QStringLiteral("al2");
        storeSongs(m_rows);
        LocalSongRow local;
        local.id = m_rows[0].rowKey;
        local.savedLyrics = kSavedLyric;
        runTask(saveLocalSong(local));
        m_covers.insert(QStringLiteral("al1"), pictureFile(m_folder->root(), QStringLiteral("red.png"), QColor(200, 30, 30)));
        m_covers.insert(QStringLiteral("al2"), pictureFile(m_folder->root(), QStringLiteral("blue.png"), QColor(30, 60, 200)));

        PlayQueueController::Hooks hooks;
        hooks.activePlayer = [] { return PlayerService::instance().activePlayer(); };
        // the server's covers, as the cover cache would have them
        hooks.resolveCover = [this](CoverLookup lookup) -> QCoro::Task<std::optional<CoverResult>> {
            if (!m_covers.contains(lookup.albumId))
                co_return CoverResult{};
            co_return CoverResult{m_covers.value(lookup.albumId), std::nullopt};
        };
        m_controller = &installPlayQueueController(player(), withCoverHooks(std::move(hooks)));
        auto backend = std::make_unique<FakeBackend>(*m_controller, m_playback);
        m_backend = backend.get();
        player().addPlayer(PlayerType::local, std::move(backend));
        player().installControllerItemForwarder();
        player().setReady();
        runTask(createMediaSession(player(), QDBusConnection::sessionBus()));

        m_fake = std::make_unique<FakeSubsonicServer>(QStringLiteral("ann"), QStringLiteral("pw"), QStringLiteral("Velorin"));
        m_fake->answer(QStringLiteral("getSimilarSongs2"), "<similarSongs2/>");
        m_fake->answer(QStringLiteral("getSimilarSongs"), "<similarSongs/>");
        m_fake->answer(QStringLiteral("getLyrics"), "<lyrics artist=\"A\" title=\"Song s1\">" + kCandidate.toUtf8() + "</lyrics>");
        m_server = std::make_unique<CurrentServerFixture>([this](ServerConfig& config, HttpClient* http) {
            config.hosts = {HostInfo{m_fake->baseUrl(), true}};
            config.credentialsFor(QStringLiteral("ann"))->password = QStringLiteral("pw");
            return std::make_shared<SubsonicService>(config, http);
        });

        m_router = std::make_unique<AppRouter>(false, appEventBus());
        AppModels::Sources sources;
        sources.player = &player();
        sources.bus = &appEventBus();
        sources.hasServers = [] { return true; };
        m_shell = std::make_unique<ShellContext>(*m_router, std::make_unique<AppModels>(sources), SidebarController::Hooks{},
                                                 ShellShortcuts::Hooks{}, appEventBus());
        ShellContext::setInstance(m_shell.get());
        play(0);
    }

    void cleanup()
    {
        if (m_view) {
            PopupLayer::instance().hide();
            waitUntil([] { return !PopupLayer::instance().isVisible(); });
            closeFullScreen();
        }
        m_view.reset();
        FullScreenPlayerFlag::instance().setOpen(false);
        AppTheme::instance().setThemeMode(AppTheme::Mode::light);
        setAppLocale(QLocale(QLocale::English));
        while (m_router->canPop())
            m_router->pop();
        appEventBus().drain();
    }

    void cleanupTestCase()
    {
        ShellContext::setInstance(nullptr);
        m_shell.reset();
        m_server.reset();
        setAppDatabase(nullptr);
        PreferenceStore::instance().close();
    }

    // The previous and next buttons of the full-screen player's bar stand on a dark bar in
    // both themes: they are white, as the play button's neighbours must be seen.
    void fullScreenSideButtonsAreWhite_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }
    void fullScreenSideButtonsAreWhite()
    {
        QFETCH(bool, dark);
        AppTheme::instance().setThemeMode(dark ? AppTheme::Mode::dark : AppTheme::Mode::light);
        loadShell();
        openFullScreen();
        for (const char* name : {"previousButton", "nextButton"}) {
            QQuickItem* button = under("fullScreenPlayerBar", name);
            QVERIFY2(button && button->isVisible(), name);
            QCOMPARE(button->property("color").value<QColor>(), QColor(Qt::white));
        }
    }

    // Opening the full-screen player keeps the screen awake while the display setting asks for
    // it; closing it always gives the screen back.
    void fullScreenKeepsTheScreenAwake_data()
    {
        QTest::addColumn<bool>("autoWakeScreen");
        QTest::newRow("setting on") << true;
        QTest::newRow("setting off") << false;
    }
    void fullScreenKeepsTheScreenAwake()
    {
        QFETCH(bool, autoWakeScreen);
        FakeScreenSaver saver;
        QVERIFY(saver.start());
        GlobalSettings::instance().display.autoWakeScreen = autoWakeScreen;
        loadShell();
        openFullScreen();
        if (autoWakeScreen) {
            QVERIFY(waitUntil([&] { return saver.active.size() == 1; }, 10000));
            QCOMPARE(saver.lastApplication, QString("Velorin"));
        } else {
            processEvents(300);
            QCOMPARE(saver.inhibitCalls, 0);
        }
        closeFullScreen();
        QVERIFY(waitUntil([&] { return saver.active.isEmpty(); }, 10000));
        GlobalSettings::instance().display.autoWakeScreen = true;
    }

    // The background fades from one song's cover to the next one's over 500 ms, and the lyric
    // view takes its accent from the playing cover.
    void fullScreenBackgroundCrossFadesAndTheLyricsTakeTheAccent()
    {
        play(0);
        loadShell();
        openFullScreen();
        QQuickItem* fade = get("fullScreenBackgroundFade");
        QVERIFY(waitUntil([&] { return fade->isVisible() && !fade->property("sourceA").toString().isEmpty(); }, 10000));
        QVERIFY(fade->property("showA").toBool());
        QCOMPARE(fade->property("fadeMs").toInt(), 500);
        const QColor palette = m_controller->currentItem()->palette.value<QColor>();
        QVERIFY(palette.isValid());
        QCOMPARE(get("fullScreenLyrics")->property("accent").value<QColor>(), palette);

        // the next song, from the full-screen bar
        m_view->pointAndClick(under("fullScreenPlayerBar", "nextButton"));
        QVERIFY(waitUntil([&] { return m_controller->currentItem()->id == m_rows[1].rowKey; }, 10000));
        // the new cover comes in the other slot, a while after the song changed
        QVERIFY(waitUntil([&] { return !fade->property("showA").toBool() && !fade->property("sourceB").toString().isEmpty(); }, 15000));
        QQuickItem* b = findUnder(fade, QStringLiteral("crossFadeB"));
        QQuickItem* a = findUnder(fade, QStringLiteral("crossFadeA"));
        QVERIFY(waitUntil([&] { return b->opacity() == 1.0 && a->opacity() == 0.0; }, 5000));
        QVERIFY(waitUntil([&] {
            return get("fullScreenLyrics")->property("accent").value<QColor>() == m_controller->currentItem()->palette.value<QColor>();
        }, 10000));
        QVERIFY(get("fullScreenLyrics")->property("accent").value<QColor>() != palette);
        play(0);
    }

    // Paused, the disc stops at its angle; playing again, it goes on from there.
    void theDiscGoesOnFromItsAngleAfterAPause()
    {
        ThemeSettings& theme = GlobalSettings::instance().theme;
        QQuickItem* disc = nullptr;
        turnTheFullScreenDisc(disc);
        QVERIFY(disc);
        playing(false);
        processEvents(100);
        const qreal stopped = disc->rotation();
        processEvents(400);
        QCOMPARE(disc->rotation(), stopped);
        playing(true);
        QVERIFY(waitUntil([&] { return disc->rotation() != stopped; }, 10000));
        QVERIFY2(disc->rotation() > stopped && disc->rotation() < stopped + 90,
                 qPrintable(QStringLiteral("%1 after %2").arg(disc->rotation()).arg(stopped)));
        playing(false);
        theme.powerSaveMode = true;
    }

    // Choosing the square style stops the full-screen disc where it is: back on the circle it
    // goes on from that angle (only power save puts it back to 0).
    void theSquareStyleKeepsTheDiscsAngle()
    {
        ThemeSettings& theme = GlobalSettings::instance().theme;
        QQuickItem* disc = nullptr;
        turnTheFullScreenDisc(disc);
        QVERIFY(disc);
        theme.albumCoverStyle = AlbumCoverStyle::square;
        appEventBus().fire(SettingsChangedEvent{});
        QVERIFY(waitUntil([&] { return !disc->isVisible(); }));
        const qreal stopped = disc->rotation();
        QVERIFY2(stopped > 20, qPrintable(QString::number(stopped)));
        processEvents(400);
        QCOMPARE(disc->rotation(), stopped);
        theme.albumCoverStyle = AlbumCoverStyle::circle;
        appEventBus().fire(SettingsChangedEvent{});
        QVERIFY(waitUntil([&] { return disc->isVisible() && disc->rotation() != stopped; }, 10000));
        QVERIFY2(disc->rotation() > stopped && disc->rotation() < stopped + 90,
                 qPrintable(QStringLiteral("%1 after %2").arg(disc->rotation()).arg(stopped)));
        // power save does put it back
        theme.powerSaveMode = true;
        appEventBus().fire(SettingsChangedEvent{});
        QVERIFY(waitUntil([&] { return disc->rotation() == 0; }));
        playing(false);
    }

    // After the user sets the volume on the pill, a change from elsewhere still moves it.
    void theVolumePillFollowsThePlayer_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("keyboard") << "keyboard";
        QTest::newRow("media controls") << "playerctl";
    }
    void theVolumePillFollowsThePlayer()
    {
        QFETCH(QString, from);
        if (from == QLatin1String("playerctl") && QStandardPaths::findExecutable(from).isEmpty())
            QSKIP("playerctl is not installed (tools/setup-deps)");
        GlobalSettings::instance().player.volume = 1.0;
        loadShell();
        openFullScreen();
        m_view->pointAndClick(under("fullScreenLyrics", "volumeIcon"));
        QQuickItem* box = nullptr;
        QVERIFY(waitUntil([&] { box = under("fullScreenLyrics", "volumeBox"); return box && box->width() >= 143; }));
        const QRectF r = QmlTestView::sceneRect(box);
        m_view->clickAt(QPointF(r.left() + 36, r.center().y()));
        QVERIFY(waitUntil([] { return GlobalSettings::instance().player.volume == 0.25; }, 5000));
        // the pointer leaves the pill
        QTest::mouseMove(&m_view->view(), QPoint(5, 300));
        QQuickItem* percent = under("fullScreenLyrics", "volumePercent");
        QVERIFY(waitUntil([&] { return percent->property("text").toString() == QLatin1String("25%"); }));

        if (from == QLatin1String("keyboard")) {
            m_view->pressKey(Qt::Key_Up, Qt::ControlModifier);
            QVERIFY(waitUntil([] { return qAbs(GlobalSettings::instance().player.volume - 0.35) < 1e-9; }, 5000));
            QVERIFY2(waitUntil([&] { return percent->property("text").toString() == QLatin1String("35%"); }),
                     qPrintable(percent->property("text").toString()));
        } else {
            QProcess playerctl;
            playerctl.start(from, {QStringLiteral("--player=velorin"), QStringLiteral("volume"), QStringLiteral("0.6")});
            QVERIFY(waitUntil([&] { return playerctl.state() == QProcess::NotRunning; }, 20000));
            QCOMPARE(playerctl.exitCode(), 0);
            QVERIFY(waitUntil([] { return qAbs(GlobalSettings::instance().player.volume - 0.6) < 1e-9; }, 5000));
            QVERIFY2(waitUntil([&] { return percent->property("text").toString() == QLatin1String("60%"); }),
                     qPrintable(percent->property("text").toString()));
        }
        GlobalSettings::instance().player.volume = 1.0;
        appEventBus().fire(VolumeChangedEvent{});
    }

    // "Switch Lyrics" from the full-screen lyric view: the field labels in the language in force;
    // a large window gives the form its width and a preview page room for whole lines (the
    // panel's own 40 % where that is enough, never the whole window), a small one 80 % of it.
    void switchLyricsDialog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("formBeside");
        QTest::addColumn<double>("widthShare");   // 0: as wide as the form and a preview need
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("en, smallest window") << "en" << QSize(1000, 600) << true << 0.0 << QStringList{"Title", "Artist"};
        QTest::newRow("zh, smallest window") << "zh" << QSize(1000, 600) << true << 0.0 << QStringList{"标题", "歌手"};
        QTest::newRow("en, large window") << "en" << QSize(1600, 1000) << false << 0.4 << QStringList{"Title", "Artist"};
        QTest::newRow("zh, small window") << "zh" << QSize(1000, 500) << true << 0.8 << QStringList{"标题", "歌手"};
    }
    void switchLyricsDialog()
    {
        QFETCH(QString, locale);
        QFETCH(QSize, window);
        QFETCH(bool, formBeside);
        QFETCH(double, widthShare);
        QFETCH(QStringList, labels);
        setAppLocale(QLocale(locale));
        play(0);
        loadShell(window);
        openFullScreen();
        at(2500ms);
        openSwitchLyrics();
        QQuickItem* dialog = shown("switchLyricsDialog");
        QVERIFY(dialog);
        const QStringList texts = WindowDriver::visibleTexts(dialog);
        for (const QString& label : labels)
            QVERIFY2(texts.contains(label), qPrintable(label + " not in " + texts.join(" | ")));
        const QRectF panel = QmlTestView::sceneRect(dialog);
        if (widthShare > 0)
            QCOMPARE(dialog->width(), window.width() * widthShare);
        QVERIFY2(panel.left() >= 40 && panel.right() <= window.width(),
                 qPrintable(QStringLiteral("the dialog spans %1 to %2").arg(panel.left()).arg(panel.right())));
        const QRectF form = QmlTestView::sceneRect(shown("switchLyricsForm"));
        const QRectF results = QmlTestView::sceneRect(shown("switchLyricsResults"));
        QCOMPARE(results.left() > form.right(), formBeside);
        if (formBeside)
            QCOMPARE(form.width(), 350.0);

        // the lines of the preview: the one at 2.5 s larger and bold in the lyric view's style
        QList<QQuickItem*> lines;
        QVERIFY(waitUntil([&] { lines.clear(); collectUnder(dialog, QStringLiteral("switchLyricsLine"), lines); return lines.size() == 3; }));
        const double size = GlobalSettings::instance().theme.playingLyricTextSize;
        QList<int> sizes;
        for (QQuickItem* line : lines)
            sizes << line->childItems().first()->property("font").value<QFont>().pixelSize();
        QCOMPARE(sizes, (QList<int>{int(size), int(size) + 2, int(size)}));
        // each candidate line whole on one line of the page, not broken letter by letter
        for (QQuickItem* line : lines) {
            QQuickItem* text = line->childItems().first();
            QVERIFY2(text->property("lineCount").toInt() == 1,
                     qPrintable(QStringLiteral("\"%1\" takes %2 lines %3 px wide").arg(text->property("text").toString())
                                    .arg(text->property("lineCount").toInt()).arg(text->width())));
        }
    }

    // A save the database refuses is said, and the song still shows the lyric and confirms it.
    void aFailedSaveStillShowsAndConfirmsTheLyric()
    {
        FakeReply confirmed;
        confirmed.status = 200;
        m_api.route("POST", QStringLiteral("/confirm"), confirmed);
        GlobalSettings::instance().customApi.lyricConfirmUrl = m_api.url(QStringLiteral("/confirm")).toString();
        play(0);
        loadShell();
        openFullScreen();
        openSwitchLyrics();
        runTask(m_db->rawQuery(QStringLiteral("ALTER TABLE local_song RENAME TO local_song_away")));
        const auto restore = qScopeGuard([this] {
            runTask(m_db->rawQuery(QStringLiteral("ALTER TABLE local_song_away RENAME TO local_song")));
            GlobalSettings::instance().customApi.lyricConfirmUrl.reset();
        });
        m_view->pointAndClick(shown("switchLyricsSave"));
        QVERIFY(waitUntil([&] { return m_api.requestCount(QStringLiteral("/confirm")) == 1; }, 10000));
        QCOMPARE(m_api.lastRequest().json().object().value("lyrics").toString(), kCandidate);
        QVERIFY2(lastToast().contains(QStringLiteral("local_song")), qPrintable(lastToast()));
        QVERIFY(!ToastCenter::instance().loadingShown());
        QStringList seen;
        QVERIFY2(waitUntil([&] {
            seen = WindowDriver::visibleTexts(under("fullScreenLyrics", "lyricReader"));
            return seen.contains(QStringLiteral("candidate two"));
        }, 10000), qPrintable(seen.join(" | ")));
    }

    // "Translate Lyrics" on the lyrics page: the loading box counts the lines as they are asked.
    void theLyricsPageCountsTheTranslation()
    {
        m_api.route("GET", QStringLiteral("/g"), googleAnswer);
        CustomApiSettings& api = GlobalSettings::instance().customApi;
        api.translationType = TranslationType::google;
        api.googleTranslateUrl = m_api.url(QStringLiteral("/g")).toString();
        const auto restore = qScopeGuard([&api] {
            api.translationType = TranslationType::none;
            api.googleTranslateUrl.reset();
        });
        loadShell();
        m_router->push(QStringLiteral("/lyrics_info?id=s1"));
        QVERIFY(waitUntil([&] { QQuickItem* t = shown("lyricsText"); return t && t->property("text").toString().contains("Morning tide"); }, 10000));

        QStringList counts;
        QStringList boxTexts;
        QObject context;
        connect(&ToastCenter::instance(), &ToastCenter::loadingChanged, &context, [&] {
            if (ToastCenter::instance().loadingShown() && !counts.contains(ToastCenter::instance().loadingMessage())) {
                counts << ToastCenter::instance().loadingMessage();
                boxTexts << get("loadingBox")->property("message").toString();
            }
        });
        m_view->pointAndClick(shown("lyricsMore"));
        QQuickItem* entry = nullptr;
        QVERIFY(waitUntil([&] { return (entry = shown("lyricsTranslateEntry")) != nullptr; }));
        QTest::qWait(250);   // the menu's entrance
        m_view->pointAndClick(entry);
        QVERIFY(waitUntil([&] { return shown("lyricsText")->property("text").toString().contains("<Morning tide>"); }, 20000));
        QCOMPARE(counts, (QStringList{"1/3", "2/3", "3/3"}));
        QCOMPARE(boxTexts, counts);
        QVERIFY(!ToastCenter::instance().loadingShown());
    }

    // "More" opens its menu below itself, centred on it, over a barrier of black at 12 %.
    void theLyricsPageMoreMenuIsACentredFlyout()
    {
        loadShell();
        m_router->push(QStringLiteral("/lyrics_info?id=s1"));
        QQuickItem* more = nullptr;
        QVERIFY(waitUntil([&] { return (more = shown("lyricsMore")) != nullptr; }, 10000));
        m_view->waitForFrame();
        m_view->pointAndClick(more);
        QQuickItem* barrier = nullptr;
        QVERIFY(waitUntil([&] { return (barrier = shown("lyricsMoreBarrier")) != nullptr && shown("lyricsOffsetEntry"); }));
        QCOMPARE(barrier->property("color").value<QColor>(), QColor::fromRgbF(0, 0, 0, 0.12));
        QVERIFY(barrier->width() >= m_view->root()->width());
        QTest::qWait(300);   // the menu's entrance
        const QRectF button = QmlTestView::sceneRect(more);
        // the menu's frame: the parent of its first entry's list
        QQuickItem* menu = shown("lyricsOffsetEntry");
        while (menu->parentItem() && menu->parentItem()->parentItem() && menu->parentItem()->parentItem()->objectName() != "popupLayerHost"
               && QmlTestView::sceneRect(menu->parentItem()).width() < m_view->root()->width())
            menu = menu->parentItem();
        const QRectF frame = QmlTestView::sceneRect(menu);
        // centred on the button as far as the page lets it: "More" is the last command
        const QRectF pageRect = QmlTestView::sceneRect(shown("lyricsInfoPage"));
        const qreal centre = qBound(pageRect.left() + frame.width() / 2, button.center().x(), pageRect.right() - frame.width() / 2);
        QVERIFY2(qAbs(frame.center().x() - centre) <= 2,
                 qPrintable(QStringLiteral("menu centre %1, button centre %2").arg(frame.center().x()).arg(button.center().x())));
        QVERIFY2(qAbs(frame.top() - button.bottom()) <= 2, qPrintable(QStringLiteral("menu top %1, button bottom %2").arg(frame.top()).arg(button.bottom())));
    }

    // A song without a cover: the now-playing page shows the program's own background behind it
    // and the record around the turning disc; an artist without a picture shows the program's
    // artist picture. Each page is opened by its route.
    void pagesWithoutACoverShowTheProgramsPictures()
    {
        SongRow bare = songRow(QStringLiteral("s3"));
        bare.albumId = QStringLiteral("al3");
        storeSongs({bare});
        runTask(m_controller->playPlayQueue(pageQueue(itemsOf({bare}), 0)));
        QVERIFY(waitUntil([&] { return m_controller->runningAnnouncements() == 0 && m_controller->currentItem()
                                       && m_controller->currentItem()->id == bare.rowKey; }, 10000));
        QVERIFY(!m_controller->currentItem()->coverFile);
        const auto restore = qScopeGuard([this] { play(0); });
        loadShell();
        m_router->push(QStringLiteral("/now_playing"));
        QQuickItem* fade = nullptr;
        QVERIFY(waitUntil([&] { return (fade = shown("nowPlayingBackgroundFade")) != nullptr; }, 10000));
        const std::optional<BlurredCover> background = blurredCover(QString::fromLatin1(pictures::background));
        QVERIFY(background);
        QCOMPARE(fade->property("sourceA").toUrl(),
                 QUrl(QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(background->first.toBase64())));
        QQuickItem* record = nullptr;
        QVERIFY(waitUntil([&] {
            record = shown("discRecord");
            return record && record->property("status").toInt() == 1;   // Image.Ready
        }, 10000));
        QCOMPARE(record->property("source").toUrl(), AppPictures::albumDiscUrl());
        QVERIFY(record->width() > 100);

        ArtistRow artist;
        artist.itemId = QStringLiteral("ar9");
        artist.name = QStringLiteral("Nobody Known");
        m_router->push(artistInfoLocation(artist, std::nullopt));
        QQuickItem* placeholder = nullptr;
        QVERIFY(waitUntil([&] {
            placeholder = shown("artistPlaceholder");
            return placeholder && placeholder->property("status").toInt() == 1;
        }, 10000));
        QVERIFY2(placeholder->property("source").toString().contains(QStringLiteral("album03")),
                 qPrintable(placeholder->property("source").toString()));
        QVERIFY(placeholder->width() > 100);
    }

    // Pictures for a person to look at: the full-screen player, the switch-lyrics dialog and the
    // lyrics page while it translates, in each language and theme.
    void pictures_data() { PageShots::addRows(); }
    void pictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const PageShots shots;
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        play(0);
        for (const QSize size : {QSize(1000, 600), QSize(1600, 1000)}) {
            const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
            loadShell(size);
            openFullScreen();
            at(2500ms);
            QTest::qWait(1200);
            QVERIFY(m_view->savePng(shots.path(QStringLiteral("full_screen_player") + suffix)));
            openSwitchLyrics();
            QTest::qWait(600);
            QVERIFY(m_view->savePng(shots.path(QStringLiteral("switch_lyrics") + suffix)));
            PopupLayer::instance().hide();
            QVERIFY(waitUntil([] { return !PopupLayer::instance().isVisible(); }));
            closeFullScreen();
        }
        m_api.route("GET", QStringLiteral("/g"), [](const RecordedRequest& r) { return googleAnswer(r).delayed(3000); });
        CustomApiSettings& api = GlobalSettings::instance().customApi;
        api.translationType = TranslationType::google;
        api.googleTranslateUrl = m_api.url(QStringLiteral("/g")).toString();
        loadShell();
        m_router->push(QStringLiteral("/lyrics_info?id=s1"));
        QVERIFY(waitUntil([&] { return shown("lyricsMore") != nullptr; }, 10000));
        m_view->pointAndClick(shown("lyricsMore"));
        QVERIFY(waitUntil([&] { return shown("lyricsTranslateEntry") != nullptr; }));
        QTest::qWait(250);
        m_view->pointAndClick(shown("lyricsTranslateEntry"));
        QVERIFY(waitUntil([] { return ToastCenter::instance().loadingShown(); }, 5000));
        QTest::qWait(500);
        QVERIFY(m_view->savePng(shots.path(QStringLiteral("lyrics_page_translating"))));
        QVERIFY(waitUntil([] { return !ToastCenter::instance().loadingShown(); }, 30000));
        api.translationType = TranslationType::none;
        api.googleTranslateUrl.reset();
    }
};

QTEST_MAIN(TestPlayerPagesInShell)
#include "tst_player_pages_in_shell.moc"
