// The playlists reorder page over its real controller and a real playlists model: dragging the
// third playlist to the top stores positions 1, 2, 3 in one batch and the model (which the
// sidebar and the home page show) follows; nothing is stored before a drag ends.
#include "app/models/playlists_model.h"
#include "model/app_localizations.h"
#include "pages/playlists_reorder/playlists_reorder_controller.h"
#include "server/data/playlist_relations.h"
#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Sets only the key and the name; the other fields keep their defaults, so a test that sorts by
// creation time has to fill in createTime itself.
SongListRow playlist(const QString& key, const QString& name)
{
    SongListRow row;
    row.listKey = key;
    row.name = name;
    return row;
}

QStringList namesOf(const QList<SongListRow>& rows)
{
    QStringList names;
    for (const SongListRow& row : rows)
        names << row.name;
    return names;
}

// Wires a controller to a real model and records what it sends out: each saved order goes to
// batches, each tip to tips. The member order matters: the model takes the bus by reference, so
// the bus comes first, and the controller comes last so that it is destroyed before the model and
// lists its callbacks use. Those callbacks capture this, so a Reorder has to stay where it was
// built.
struct Reorder {
    EventBus bus;
    PlaylistsModel model{bus, nullptr};
    QList<QList<LocalPlaylistRow>> batches;
    QStringList tips;
    std::unique_ptr<PlaylistsReorderController> controller;

    explicit Reorder(QList<SongListRow> playlists = {playlist("0_s_k1", "Morning"), playlist("0_s_k2", "Evening"),
                                                     playlist("0_s_k3", "Road trip")})
    {
        model.setPlaylists(std::move(playlists));
        PlaylistsReorderEnvironment env;
        env.playlists = [this] { return &model; };
        // The co_return makes this lambda a coroutine. It awaits nothing, so the batch is already
        // recorded when the save task ends.
        env.saveOrder = [this](QList<LocalPlaylistRow> rows) -> QCoro::Task<> {
            batches << rows;
            co_return;
        };
        env.showTip = [this](const QString& text) { tips << text; };
        controller = std::make_unique<PlaylistsReorderController>(env);
    }
};

} // namespace

// The first three tests call the controller or the sort function directly; the others load the QML
// page. Each builds its own data, so no order carries over from one test to the next.
class TestPlaylistsReorderPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test drops these patterns after each test function, so they are set again before every
    // one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // Runs after a failed or skipped test too, so a language chosen by renderPages can't reach a
    // test that compares English text.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void theThirdToTheTopStoresOneBatch()
    {
        Reorder r;
        r.controller->start();
        // Expected messages are registered before the calls that log them. The text must match
        // exactly, and a registered message that never arrives fails the test.
        QTest::ignoreMessage(QtInfoMsg, "Reordering 0_s_k3 -> 0_s_k2");
        QTest::ignoreMessage(QtInfoMsg, "Reordering 0_s_k3 -> 0_s_k1");
        QTest::ignoreMessage(QtInfoMsg, "Reordering finished for Road trip}");
        // The drag passes one row at a time: k1, k2, k3 becomes k1, k3, k2 and then k3, k1, k2.
        QVERIFY(r.controller->reorder(QStringLiteral("0_s_k3"), QStringLiteral("0_s_k2")));
        QVERIFY(r.controller->reorder(QStringLiteral("0_s_k3"), QStringLiteral("0_s_k1")));
        QVERIFY(r.batches.isEmpty());   // nothing before the drag ends
        // The moves so far live in the controller alone; the model takes the new order only
        // through finishPlaylistReorder.
        QCOMPARE(namesOf(r.model.playlists()), (QStringList{"Morning", "Evening", "Road trip"}));
        runTask(r.controller->finishPlaylistReorder(QStringLiteral("0_s_k3")));
        QCOMPARE(r.batches.size(), 1);
        const QList<LocalPlaylistRow> batch = r.batches.first();
        QCOMPARE(batch.size(), 3);
        QCOMPARE(batch.at(0).id, QStringLiteral("0_s_k3"));
        // Stored positions count from 1, while reorderIndexOf counts from 0.
        QCOMPARE(batch.at(0).orderIndex, 1);
        QCOMPARE(batch.at(1).id, QStringLiteral("0_s_k1"));
        QCOMPARE(batch.at(1).orderIndex, 2);
        QCOMPARE(batch.at(2).id, QStringLiteral("0_s_k2"));
        QCOMPARE(batch.at(2).orderIndex, 3);
        QCOMPARE(namesOf(r.model.playlists()), (QStringList{"Road trip", "Morning", "Evening"}));
    }

    void unknownKeysMoveNothing()
    {
        Reorder r;
        r.controller->start();
        // A target that isn't in the list and a row dropped on itself are both refused with false.
        QVERIFY(!r.controller->reorder(QStringLiteral("0_s_k3"), QStringLiteral("gone")));
        QVERIFY(!r.controller->reorder(QStringLiteral("0_s_k3"), QStringLiteral("0_s_k3")));
        // Still at index 2, so the refused moves changed nothing; an unknown key gives -1.
        QCOMPARE(r.controller->reorderIndexOf(QStringLiteral("0_s_k3")), 2);
        QCOMPARE(r.controller->reorderIndexOf(QStringLiteral("gone")), -1);
    }

    void theStoredOrderSortsTheSidebar()
    {
        QList<SongListRow> rows{playlist("a", "A"), playlist("b", "B"), playlist("c", "C")};
        rows[0].createTime = QDateTime::fromSecsSinceEpoch(100);
        rows[1].createTime = QDateTime::fromSecsSinceEpoch(300);
        rows[2].createTime = QDateTime::fromSecsSinceEpoch(200);
        // without a position: 0, and of two equal, the newer first
        sortByLocalPlaylistOrder(rows, {{"a", 2}, {"c", 1}});
        // B has no stored position and counts as 0, C has 1 and A has 2, which gives B, C, A.
        QCOMPARE(namesOf(rows), (QStringList{"B", "C", "A"}));
    }

    // On the page: a drag by the third row's handle to the top, the rows and the model follow.
    void draggingOnThePage()
    {
        Reorder r;
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("PlaylistsReorderPage"), r.controller.get()));
        // The rectangles below are read only once, so the last row has to be there before they are
        // measured.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("reorderRow_2"), true) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Custom Sorting"));
        const QRectF third = WindowDriver::sceneRect(view.get(QStringLiteral("reorderRow_2")));
        const QRectF first = WindowDriver::sceneRect(view.get(QStringLiteral("reorderRow_0")));
        // Starts 20 pixels inside the third row's left edge, at mid height, and ends 4 pixels
        // below the first row's top.
        view.drag(QPointF(third.left() + 20, third.center().y()), QPointF(first.left() + 20, first.top() + 4), 8, 10);
        QVERIFY(waitUntil([&] { return r.batches.size() == 1; }));
        QCOMPARE(namesOf(r.model.playlists()), (QStringList{"Road trip", "Morning", "Evening"}));
        QVERIFY(waitUntil([&] { return view.get(QStringLiteral("reorderName_0"))->property("text") == "Road trip"; }));
        view.click(view.get(QStringLiteral("reorderInfo")));
        QCOMPARE(r.tips, QStringList{QStringLiteral("This operation only takes effect locally")});
    }

    void noPlaylistsShowOnlyTheFooter()
    {
        Reorder r({});
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("PlaylistsReorderPage"), r.controller.get()));
        // Waiting for the footer first gives the next check meaning: on a page still being built,
        // a missing row would prove nothing.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("loadMoreIndicator"), true) != nullptr; }));
        QVERIFY(!view.find(QStringLiteral("reorderRow_0"), false));
    }

    // Pictures of the page for a person to look at, in both themes and languages; only when
    // VELORIN_PAGE_SHOTS names a folder.
    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        // The names cover Chinese text and one too long for a single line.
        Reorder r({playlist("a", "Morning"), playlist("b", "夜晚的歌"),
                   playlist("c", "A playlist whose name is long enough to need a second line on this page, and then some more words"),
                   playlist("d", "Road trip")});
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("PlaylistsReorderPage"), r.controller.get()));
        view.view().setColor(AppTheme::instance().background());
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("reorderRow_3"), true) != nullptr; }));
        QTest::qWait(300);
        QVERIFY(view.savePng(shots.path(QStringLiteral("playlists_reorder"))));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestPlaylistsReorderPage)
#include "tst_playlists_reorder_page.moc"
