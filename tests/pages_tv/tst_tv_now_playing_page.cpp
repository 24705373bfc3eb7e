// The TV now-playing page driven by the remote's keys alone: the idle wait on a driven clock,
// the moves between the control grid and the panels, the panel buttons and the back key.
#include "pages_server_setup/page_shots.cpp"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "model/app_localizations.h"
#include "pages/tv_now_playing/tv_now_playing_controller.h"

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
