// The background-task line of the sidebar and its panel: which task the line names, which
// entries the panel lists and what their rows say; a download row opens the download page.
#include "app/models/running_background_tasks.h"
#include "app/theme/app_theme.h"
#include "base/event_bus.h"
#include "model/app_localizations.h"
#include "pages/background_tasks/background_task_board.h"
#include "pages_server_setup/page_shots.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A running event with no route, count or active state; callers set those when they need them.
// With an empty text the subtitle and the line fall back on a label chosen by type.
BackgroundTaskEvent taskEvent(BackgroundTaskType type, QString text = {}, bool panel = true)
{
    BackgroundTaskEvent e;
    e.type = type;
    e.running = true;
    e.text = std::move(text);
    e.showInPanel = panel;
    return e;
}

// The text stays empty, so the subtitle has to come from active and count. The route is what the
// board's goTo receives when the row is clicked.
BackgroundTaskEvent downloads(bool active, int count)
{
    BackgroundTaskEvent e = taskEvent(BackgroundTaskType::downloadAudio);
    e.active = active;
    e.count = count;
    e.route = QStringLiteral("/downloads");
    return e;
}

// Goes through panelEntries first, so a result shorter than the input means that the panel drops
// an entry.
QStringList subtitles(const QList<BackgroundTaskEvent>& tasks)
{
    QStringList out;
    for (const BackgroundTaskEvent& e : BackgroundTaskRows::panelEntries(tasks))
        out << BackgroundTaskRows::subtitle(e);
    return out;
}

// Ends every running task of the app-wide list.
void endAll()
{
    for (const BackgroundTaskEvent& e : RunningBackgroundTasks::instance().tasks()) {
        // An entry is ended by applying an event of its type with running false. The copy is
        // needed because the loop's element is const.
        BackgroundTaskEvent end = e;
        end.running = false;
        RunningBackgroundTasks::instance().apply(end);
    }
}

} // namespace

class TestBackgroundTaskPanel : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function. The pattern is not anchored, so a warning with "qml"
    // anywhere in it fails the test, such as a binding error that names its .qml file.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    // Runs after a failed check too. The locale and the task list are app-wide: rows() ends in
    // Chinese, and without the reset the English texts expected by a later test would not match.
    void cleanup()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        endAll();
    }

    void rows()
    {
        using T = BackgroundTaskType;
        // only the download queue: no line, but the panel lists it
        const QList<BackgroundTaskEvent> onlyDownloads{downloads(false, 3)};
        QVERIFY(!BackgroundTaskRows::indicatorShown(onlyDownloads));
        QCOMPARE(subtitles(onlyDownloads), QStringList{"Not started downloading"});
        // An active queue shows its count with the fitting plural: 3 gives "songs", 1 gives
        // "song". The waiting queue above also has a count of 3, but its subtitle leaves it out.
        QCOMPARE(subtitles({downloads(true, 3)}), QStringList{"Downloading 3 songs"});
        QCOMPARE(subtitles({downloads(true, 1)}), QStringList{"Downloading 1 song"});
        // a sync with its whole and its step: the step only, with its count
        const QList<BackgroundTaskEvent> sync{taskEvent(T::loadingAlbum, "Syncing album data (40)"), taskEvent(T::loadingData)};
        QCOMPARE(subtitles(sync), QStringList{"Syncing album data (40)"});
        // the line names the last of the listed tasks (newest first): the whole sync
        QCOMPARE(BackgroundTaskRows::indicatorText(sync), QStringLiteral("Loading data..."));
        // Of the three, the download queue is passed over and the last one left is connectServer.
        // It has no text of its own, so its label is shown.
        QCOMPARE(BackgroundTaskRows::indicatorText({taskEvent(T::loadingSong, "Syncing song data (7)"), taskEvent(T::connectServer),
                                                    downloads(true, 2)}),
                 QStringLiteral("Connecting to the server"));
        QCOMPARE(BackgroundTaskRows::indicatorText({taskEvent(T::loadingSong, "Syncing song data (7)")}),
                 QStringLiteral("Syncing song data (7)"));
        // Alone, the whole sync keeps its row; it gives way only when a step is listed beside it.
        QCOMPARE(subtitles({taskEvent(T::loadingData)}), QStringList{"Loading data..."});
        QCOMPARE(subtitles({taskEvent(T::loadingSong)}), QStringList{"Getting song..."});
        // the line never names the download queue
        QCOMPARE(BackgroundTaskRows::indicatorText({downloads(true, 2), taskEvent(T::loadingArtist)}), QStringLiteral("Getting artist..."));
        QVERIFY(!BackgroundTaskRows::opensPanel({taskEvent(T::connectServer, {}, false)}));
        setAppLocale(QLocale(QStringLiteral("zh")));
        // The same events give other words after the locale change, so subtitles are made when
        // asked for and not stored in the event.
        QCOMPARE(subtitles({downloads(true, 5)}), QStringList{"正在下载 5 首歌曲"});
        QCOMPARE(subtitles({downloads(false, 5)}), QStringList{"等待下载"});
        QCOMPARE(backgroundTaskLabel(T::connectServer), QStringLiteral("正在连接服务器"));
    }

    // The line opens the panel only for a task that belongs there; the download row goes to its page.
    void tappingTheLineAndARow()
    {
        BackgroundTaskBoard& board = BackgroundTaskBoard::instance();
        int shown = 0;
        int hidden = 0;
        QStringList went;
        // The board acts through these three hooks, so counters and a list of routes stand in for
        // the real panel and router.
        board.showPanel = [&] { ++shown; };
        board.hidePanel = [&] { ++hidden; };
        board.goTo = [&](const QString& route) { went << route; };
        RunningBackgroundTasks::instance().apply(taskEvent(BackgroundTaskType::connectServer, {}, false));
        QVERIFY(!board.tapIndicator());
        QCOMPARE(shown, 0);
        // The list is newest first, so after these two calls it reads loadingSong, downloadAudio,
        // connectServer, which gives rows 0, 1 and 2.
        RunningBackgroundTasks::instance().apply(downloads(true, 2));
        RunningBackgroundTasks::instance().apply(taskEvent(BackgroundTaskType::loadingSong, "Syncing song data (7)"));
        QVERIFY(board.tapIndicator());
        QCOMPARE(shown, 1);

        QmlTestView view({1000, 600});
        QVERIFY(view.load(QStringLiteral("BackgroundTaskPanel {}")));
        // Row 2 is connectServer, although its showInPanel is false: that flag keeps the line from
        // opening the panel but does not take the row out of it.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("backgroundTaskRow_2"), true); }));
        QCOMPARE(view.get(QStringLiteral("backgroundTaskPanelTitle"))->property("text").toString(), QStringLiteral("Background Task"));
        QCOMPARE(view.get(QStringLiteral("backgroundTaskSubtitle_0"))->property("text").toString(), QStringLiteral("Syncing song data (7)"));
        QCOMPARE(view.get(QStringLiteral("backgroundTaskSubtitle_1"))->property("text").toString(), QStringLiteral("Downloading 2 songs"));
        // The sync event carries no route, so this click must neither navigate nor hide the panel;
        // the single hide counted below belongs to the download row.
        view.click(view.get(QStringLiteral("backgroundTaskRow_0")));
        QVERIFY(went.isEmpty());
        view.click(view.get(QStringLiteral("backgroundTaskRow_1")));
        QCOMPARE(went, QStringList{"/downloads"});
        QCOMPARE(hidden, 1);
        // the queue's end takes its row away while the panel stays
        BackgroundTaskEvent end = downloads(true, 0);
        end.running = false;
        // The event differs from the running one in its count (0, not 2) and still ends it. The
        // two rows left are numbered 0 and 1, so it is index 2 that disappears.
        RunningBackgroundTasks::instance().apply(end);
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("backgroundTaskRow_2"), true); }));
    }

    // Qt Test calls this before renderPanel and then runs renderPanel once for each row added;
    // rowLocale gives the locale of the current row.
    void renderPanel_data() { PageShots::addRows(); }
    void renderPanel()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        RunningBackgroundTasks::instance().apply(downloads(false, 12));
        RunningBackgroundTasks::instance().apply(taskEvent(BackgroundTaskType::loadingData));
        // A text passed in the event is shown as it is, so it has to be picked for the locale
        // here; the other two events get theirs from their type.
        RunningBackgroundTasks::instance().apply(taskEvent(BackgroundTaskType::loadingAlbum,
            appLocalizations().pick(QStringLiteral("Syncing album data (120)"), QStringLiteral("正在同步专辑数据 (120)"))));
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background; "
                                         "BackgroundTaskPanel { anchors.centerIn: parent } }")));
        // Three tasks are applied but only rows 0 and 1 are awaited, since loadingData is dropped
        // beside the loadingAlbum step.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("backgroundTaskRow_1"), true); }));
        QTest::qWait(300);
        QVERIFY(view.savePng(shots.path(QStringLiteral("background_tasks"))));
    }
};

QTEST_MAIN(TestBackgroundTaskPanel)
#include "tst_background_task_panel.moc"
