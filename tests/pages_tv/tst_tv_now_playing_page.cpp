// The TV now-playing page driven by the remote's keys alone: the idle wait on a driven clock,
// the moves between the control grid and the panels, the panel buttons and the back key.
#include "pages_server_setup/page_shots.cpp"

#include "app/router/app_router.h"
#include "app/models/song_suggestions.h"
#include "app/shell/shell_context.h"
#include "player/player_service.h"
#include "support/queue_songs.h"
#include "model/app_localizations.h"
#include "pages/tv_now_playing/tv_now_playing_controller.h"
#include "pages/tv_now_playing/tv_similar_songs_list.h"

#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;
using namespace std::chrono_literals;

namespace {

const char* kPage = R"(
property var toggles: []
property int exits: 0
TvNowPlayingPage {
    id: page
    anchors.fill: parent
    embedded: true
    focus: true
    onImmersiveChanged: (on) => toggles = toggles.concat([on])
    onExitUp: exits += 1
}
)";

struct PageFixture {
    explicit PageFixture(const char* locale = "en")
    {
        setAppLocale(QLocale(QString::fromLatin1(locale)));
        TvNowPlayingEnvironment::useClock(&clock);
    }
    ~PageFixture()
    {
        view.reset();
        TvNowPlayingEnvironment::useClock(nullptr);
        setAppLocale(QLocale(QStringLiteral("en")));
    }
    bool load(const char* qml = kPage)
    {
        view = std::make_unique<QmlTestView>(QSize(1920, 1080));
        if (!view->load(QmlTestView::withAppLayers(QString::fromUtf8(qml))))
            return false;
        return waitUntil([&] { return controller() && controller()->controlsHeight() > 0; });
    }
    TvNowPlayingController* controller() const
    {
        QQuickItem* page = view->find(QStringLiteral("tvNowPlayingPage"));
        return page ? page->property("controller").value<TvNowPlayingController*>() : nullptr;
    }
    QString focused() const
    {
        QQuickItem* item = view->view().activeFocusItem();
        for (; item; item = item->parentItem()) {
            if (!item->objectName().isEmpty())
                return item->objectName();
        }
        return {};
    }
    // A key, and the 200 ms after which the page knows which entry holds the focus.
    void key(Qt::Key k)
    {
        view->pressKey(k);
        QTest::qWait(260);
    }

    ManualSteadyClock clock;
    std::unique_ptr<QmlTestView> view;
};

} // namespace

class TestTvNowPlayingPage : public QObject {
    Q_OBJECT

private slots:
    void immersiveModeAfterFifteenSecondsAndTheFirstKeyLeavesIt()
    {
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(waitUntil([&] { return f.focused() == QLatin1String("tvPlayPauseButton"); }));
        QQuickItem* bar = f.view->get(QStringLiteral("tvImmersiveBar"));
        QVERIFY(!bar->isVisible());

        f.clock.advance(15s);
        f.controller()->checkIdle();
        QVERIFY(f.controller()->immersive());
        QVERIFY(waitUntil([&] { return bar->isVisible() && bar->opacity() == 1.0; }));
        QCOMPARE(f.view->root()->property("toggles").toList(), QVariantList{true});
        QCOMPARE(f.view->get(QStringLiteral("tvImmersiveElapsed"))->property("text").toString(), QString("00:00/"));

        f.view->pressKey(Qt::Key_Down);
        QVERIFY(!f.controller()->immersive());
        QCOMPARE(f.view->root()->property("toggles").toList(), (QVariantList{true, false}));
        QCOMPARE(f.focused(), QString("tvPlayPauseButton"));
        // the wait starts again with the key
        f.clock.advance(14s);
        f.controller()->checkIdle();
        QVERIFY(!f.controller()->immersive());
    }

    void arrowsReachThePanelsAndComeBack()
    {
        PageFixture f;
        QVERIFY(f.load());
        QVERIFY(waitUntil([&] { return f.focused() == QLatin1String("tvPlayPauseButton"); }));
        f.key(Qt::Key_Up);
        QCOMPARE(f.focused(), QString("tvSeekBar"));
        f.key(Qt::Key_Up);
        QCOMPARE(f.focused(), QString("tvFavouriteButton"));
        // Up on the top row enters the shown panel: the playing card at its album entry
        f.key(Qt::Key_Up);
        QCOMPARE(f.focused(), QString("tvSongCardAlbum"));
        f.key(Qt::Key_Up);
        QCOMPARE(f.focused(), QString("tvSongCardArtist"));
        // the title above it, which opens the song's details
        f.key(Qt::Key_Up);
        QCOMPARE(f.focused(), QString("tvSongCardTitle"));
        f.key(Qt::Key_Down);
        QCOMPARE(f.focused(), QString("tvSongCardArtist"));
        // Right on the playing card keeps the focus
        f.key(Qt::Key_Right);
        QCOMPARE(f.focused(), QString("tvSongCardArtist"));
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);   // down from the album: the card hands the focus back
        QCOMPARE(f.focused(), QString("tvFavouriteButton"));
        f.key(Qt::Key_Right);
        QCOMPARE(f.focused(), QString("tvPlayModeButton"));
        f.key(Qt::Key_Right);   // the row's end keeps it
        QCOMPARE(f.focused(), QString("tvPlayModeButton"));

        // to "Similar Songs" and "Play Queue" with the arrows, and Enter on them
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);
        QCOMPARE(f.focused(), QString("tvPlayPauseButton"));
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Right);
        QCOMPARE(f.focused(), QString("tvSimilarSongsButton"));
        f.key(Qt::Key_Return);
        QCOMPARE(f.controller()->panelIndex(), 1);
        QVERIFY(f.view->get(QStringLiteral("tvSimilarSongsButton"))->property("selected").toBool());
        f.key(Qt::Key_Return);
        QCOMPARE(f.controller()->panelIndex(), 0);
        f.key(Qt::Key_Return);
        f.key(Qt::Key_Right);
        QCOMPARE(f.focused(), QString("tvPlayQueueButton"));
        f.key(Qt::Key_Return);   // straight from the similar songs to the queue
        QCOMPARE(f.controller()->panelIndex(), 2);
        QVERIFY(f.view->get(QStringLiteral("tvNowPlayingQueuePanel"))->isVisible());
        QVERIFY(!f.view->get(QStringLiteral("tvSimilarSongsButton"))->property("selected").toBool());

        // no immersive mode while the queue shows
        f.clock.advance(20s);
        f.controller()->checkIdle();
        QVERIFY(!f.controller()->immersive());

        // Back hands the focus to the host's tab bar
        f.key(Qt::Key_Escape);
        QCOMPARE(f.view->root()->property("exits").toInt(), 1);
    }

    // Pictures of the page for a person to look at; only when VELORIN_PAGE_SHOTS names a folder.
    // The similar-songs row: Left on the first card goes back to the very start, Right on the
    // last does nothing, and a new playing song starts the row again at its first card.
    void theSimilarRowsEndsAndItsRewind()
    {
        PlayerService player;
        EventBus bus;
        const auto similarTo = [](const QString& prefix) {
            QList<SongRow> rows;
            for (int i = 0; i < 12; ++i)
                rows << songRow(prefix + QString::number(i));
            return rows;
        };
        SongSuggestions suggestions(player, bus, [&](QueueItem song) -> QCoro::Task<SongSuggestions::Lists> {
            co_return SongSuggestions::Lists{similarTo(song.itemId + QLatin1Char('_')), {}};
        });
        QmlTestView view({1280, 720});
        QVERIFY(view.load(QmlTestView::withAppLayers(
                              QStringLiteral("TvSimilarSongsRow { anchors.fill: parent; anchors.margins: 40; focus: true;"
                                             " songs: TvSimilarSongsList { suggestions: theSuggestions } }"),
                              QStringLiteral("property QtObject theSuggestions")),
                          {{QStringLiteral("theSuggestions"), QVariantMap{}}}));
        QQuickItem* row = view.get(QStringLiteral("tvSimilarSongsRow"));
        row->property("songs").value<QObject*>()->setProperty("suggestions", QVariant::fromValue<QObject*>(&suggestions));
        suggestions.follow(itemsOf({songRow(QStringLiteral("a"))}).first());
        QQuickItem* cards = view.get(QStringLiteral("tvSimilarCards"));
        QVERIFY(waitUntil([&] { return cards->property("count").toInt() == 12; }, 20000));
        QObject* list = row->property("songs").value<QObject*>();
        const auto selected = [&] { return list->property("currentIndex").toInt(); };
        const auto atStart = [&] { return qFuzzyCompare(1 + cards->property("contentX").toReal(), 1 + cards->property("originX").toReal()); };
        row->forceActiveFocus();
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("tvSimilarCard0"), true) != nullptr; }, 20000));

        // Left on the first card: the list goes back to its very start
        cards->setProperty("contentX", cards->property("originX").toReal() + 30);
        view.pressKey(Qt::Key_Left);
        QCOMPARE(selected(), 0);
        QVERIFY(atStart());
        // Right to the last card, which comes into sight; Right there does nothing
        for (int i = 0; i < 11; ++i)
            view.pressKey(Qt::Key_Right);
        QCOMPARE(selected(), 11);
        QQuickItem* last = nullptr;
        QVERIFY(waitUntil([&] { return WindowDriver::inSight(last = view.find(QStringLiteral("tvSimilarCard11"), true)); }, 20000));
        QVERIFY(last->property("selected").toBool());
        QVERIFY(!atStart());
        const qreal scrolled = cards->property("contentX").toReal();
        view.pressKey(Qt::Key_Right);
        QCOMPARE(selected(), 11);
        QCOMPARE(cards->property("contentX").toReal(), scrolled);

        // another song plays: its similar songs start at the first card
        suggestions.follow(itemsOf({songRow(QStringLiteral("b"))}).first());
        QVERIFY(waitUntil([&] { return selected() == 0 && atStart(); }, 20000));
        auto* model = qobject_cast<QAbstractItemModel*>(list);
        QCOMPARE(model->data(model->index(0, 0), TvSimilarSongsList::TitleRole).toString(), songRow(QStringLiteral("b_0")).title);
        QVERIFY(view.get(QStringLiteral("tvSimilarCard0"))->property("selected").toBool());
        // the same first song again (a reload of the same list) keeps the place
        view.pressKey(Qt::Key_Right);
        QCOMPARE(selected(), 1);
    }

    void renderPage_data() { PageShots::addRows(); }
    void renderPage()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        PageFixture f(PageShots::rowLocale().constData());
        const PageShots shots;
        QVERIFY(f.load());
        QTest::qWait(400);
        QVERIFY(f.view->savePng(shots.path(QStringLiteral("tv_now_playing"))));
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Return);
        QVERIFY(f.view->savePng(shots.path(QStringLiteral("tv_now_playing_similar"))));
        f.clock.advance(20s);
        f.key(Qt::Key_Return);
        f.clock.advance(20s);
        f.controller()->checkIdle();
        QTest::qWait(400);
        QVERIFY(f.view->savePng(shots.path(QStringLiteral("tv_now_playing_immersive"))));
    }
};

QTEST_MAIN(TestTvNowPlayingPage)
#include "tst_tv_now_playing_page.moc"
