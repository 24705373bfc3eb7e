/*
 * Runs the program inside a Qt Test object and works its window as a user would, with pointer and
 * keys, then waits for what the items show. initTestCase reads the server's description and starts
 * the program, and each run function chains the steps of one journey. Runs hand facts on through
 * JSON files in the run folder, such as played.json from firstRun to nextRun, while marker files
 * there ask the test process to stop the server or bring the network back. Steps share m_program,
 * m_server, m_played and m_pausedAtMs, so their order matters.
 */
#include "journey_run.h"
#include "journey_steps.h"

#include "app/covers/cover_accent.h"
#include "base/logging.h"
#include "components/icons/app_icons.h"
#include "server/sync/connection_check.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QtTest>

namespace velorin::test {

namespace {

// The end of the program's log, for a step whose failure the window alone does not explain.
QString logTail(int lines)
{
    QFile file(logFilePathFor(QDate::currentDate()));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no log)");
    const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Empty lines were skipped above and do not count. With 100 lines and `lines` at 20 this
    // starts at index 80; with 5 lines the difference is -15, which the maximum turns into 0, so
    // the whole log comes back.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    // A missing file and one that is not a JSON object both end as an empty object. Callers notice
    // by checking a key they need, as initTestCase does with the server's address and nextRun with
    // the title.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeJson(const QString& path, const QJsonObject& json)
{
    QFile file(path);
    // Even an empty object serialises to some bytes, so a count above 0 means something was
    // written; an error gives -1. The file is closed when `file` goes out of scope, before the
    // caller goes on.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(json).toJson()) > 0;
}

// The elapsed part of the player bar's "m:ss / m:ss" time line, in seconds; -1 when there is none.
int elapsedSeconds(const QString& timeLine)
{
    static const QRegularExpression time(QStringLiteral("(\\d+):(\\d\\d)"));
    const auto match = time.match(timeLine);
    // The leftmost match is the elapsed part: "1:05 / 3:20" gives 1 * 60 + 5 = 65. Since -1
    // differs from 0, a missing time line cannot pass for a song at its start.
    return match.hasMatch() ? match.captured(1).toInt() * 60 + match.captured(2).toInt() : -1;
}

// The item of that name the window shows, of the pages the router keeps below the top one too.
QQuickItem* shownItem(const WindowDriver& driver, const QString& objectName)
{
    // The first match in sight wins and null means none is in sight yet, so callers can poll this
    // until the item appears.
    for (QQuickItem* item : driver.findAll(objectName, true))
        if (WindowDriver::inSight(item))
            return item;
    return nullptr;
}

} // namespace

// Records what the sidebar's task line shows, each change as it happens.
class TaskLineRecorder : public QObject {
    Q_OBJECT
public:
    // The line is the recorder's parent, so Qt deletes the recorder together with it. `texts` is
    // kept as a reference, not a copy, and has to outlive the line.
    TaskLineRecorder(QQuickItem* line, QStringList& texts) : QObject(line), m_line(line), m_texts(texts)
    {
        // The text is a QML property, so its notify signal is connected by name. That is why
        // record() is a slot, the class has Q_OBJECT and the moc file is included at the end.
        QQmlProperty(line, QStringLiteral("text")).connectNotifySignal(this, SLOT(record()));
    }

public slots:
    void record()
    {
        const QString text = textOf(m_line);
        // Drops empty texts and direct repeats only. "A", "", "A" is kept as one "A", while "A",
        // "B", "A" is kept as three entries.
        if (!text.isEmpty() && (m_texts.isEmpty() || m_texts.last() != text))
            m_texts << text;
    }

private:
    QQuickItem* m_line;
    QStringList& m_texts;
};

JourneyRun::JourneyRun(QString folder) : m_folder(std::move(folder)) {}

void JourneyRun::initTestCase()
{
    m_server = JourneyServer::fromJson(readJson(QDir(m_folder).filePath(QStringLiteral("server.json"))));
    // Without the file readJson returns an empty object, and the missing address stops the run
    // here, before the program is started.
    QVERIFY2(!m_server.url.isEmpty(), "no server.json in the run folder");
    m_program = std::make_unique<ProgramInProcess>();
    QVERIFY2(m_program->start(), "the main window did not show");
    QCOMPARE(m_program->window()->title(), QStringLiteral("Velorin"));
}

void JourneyRun::cleanupTestCase()
{
    // Lets go of the program while this object's members still exist: a TaskLineRecorder parented
    // to one of its items refers to m_taskTexts.
    m_program.reset();
}

QString JourneyRun::shot(const QString& name)
{
    const QString run = QString::fromUtf8(QTest::currentTestFunction());
    // The running test function leads the name, as in "firstRun-05-songs.png", so runs that share
    // the folder do not overwrite each other's pictures. A step repeated within one run does
    // replace its earlier picture. A picture that cannot be saved gives a warning and does not
    // fail the run.
    const QString path = QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(run, name));
    if (!settledGrab(m_program->driver).save(path, "PNG"))
        qWarning("could not save %s", qPrintable(path));
    return path;
}

QString JourneyRun::barText(const char* objectName) const
{
    return textOf(m_program->driver.find(QString::fromLatin1(objectName)));
}

QStringList JourneyRun::visibleSongTitles() const
{
    QStringList titles;
    // Only titles in sight are returned, in the order findAll gives them. openSongs compares the
    // result with the server's whole list, so that library has to be small enough to fit in the
    // window without scrolling.
    for (QQuickItem* title : m_program->driver.findAll(QStringLiteral("songTileTitle"), true))
        if (WindowDriver::inSight(title))
            titles << textOf(title);
    return titles;
}

QQuickItem* JourneyRun::visibleSongTitle(const QString& text) const
{
    // Goes by the object name of a song row's title, so the same words in another kind of item do
    // not match. When two rows carry the same title the first one found is returned.
    for (QQuickItem* title : m_program->driver.findAll(QStringLiteral("songTileTitle"), true))
        if (WindowDriver::inSight(title) && textOf(title) == text)
            return title;
    return nullptr;
}

QQuickItem* JourneyRun::visibleText(const QString& text) const
{
    return m_program->driver.textInSight(text);
}

// Order matters here. playByClickingARow sets m_played, pauseFromThePlayerBar needs a playing song
// and sets m_pausedAtMs, and serverGoneStopsPlayback needs the paused one and replaces both
// values. It also comes last before quitting, because no step after it could load from the server.
void JourneyRun::firstRun()
{
    JOURNEY_STEP(serverChooserShows());
    JOURNEY_STEP(signIn());
    JOURNEY_STEP(librarySyncs());
    JOURNEY_STEP(openSongs(30000));
    JOURNEY_STEP(openAlbumsAndAnAlbum());
    if (!m_server.accentedTitle.isEmpty())
        JOURNEY_STEP(searchAccentedTitle());
    JOURNEY_STEP(playByClickingARow());
    JOURNEY_STEP(pauseFromThePlayerBar());
    JOURNEY_STEP(openNowPlaying());
    if (m_server.stoppable)
        JOURNEY_STEP(serverGoneStopsPlayback());
    JOURNEY_STEP(quitFromTheWindow());
    // Written after the program has quit, from the values the last playing step left. A pause at
    // 5300 ms gives positionMs 5300; after serverGoneStopsPlayback it is 0 and the title is the
    // song that could not load.
    QVERIFY(writeJson(QDir(m_folder).filePath(QStringLiteral("played.json")),
                      {{"title", m_played}, {"positionMs", m_pausedAtMs}}));
}

void JourneyRun::nextRun()
{
    const QJsonObject played = readJson(QDir(m_folder).filePath(QStringLiteral("played.json")));
    m_played = played["title"].toString();
    // A missing position reads as -1, which no paused song has. A missing file is caught by the
    // empty title just below.
    m_pausedAtMs = played["positionMs"].toInteger(-1);
    QVERIFY2(!m_played.isEmpty(), "the first run left no played.json");

    // A profile with a server opens on the library, never on the chooser.
    QVERIFY(!m_program->driver.find(QStringLiteral("serverChooserLayer"), true));
    shot(QStringLiteral("01-start"));
    // Has to come before openSongs: offline, the page is expected to lack the songs the server
    // gained, while openSongs expects the full list.
    if (m_server.nextRunOffline)
        JOURNEY_STEP(offlineUntilTheNetworkIsBack());
    // From the offline mirror: no sync to wait for, unless the server gained music meanwhile,
    // which the start-up check (or the return of the network) finds by itself.
    JOURNEY_STEP(openSongs(m_server.gainedAlbum.isEmpty() ? 5000 : 120000));
    // The songs are already complete when this is reached, so what is left to show is that the new
    // album has its own card on the albums page.
    if (!m_server.gainedAlbum.isEmpty()) {
        WindowDriver& d = m_program->driver;
        d.pointAndClick(d.get(QStringLiteral("sidebarEntry_2")));
        QVERIFY2(waitUntil([&] {
                     QQuickItem* grid = d.find(QStringLiteral("albumsGrid"), true);
                     QQuickItem* card = visibleText(m_server.gainedAlbum);
                     return grid && card && isInside(card, grid);
                 }, 10000),
                 qPrintable(QStringLiteral("no album card titled ") + m_server.gainedAlbum));
        shot(QStringLiteral("01-gained-album"));
    }
    JOURNEY_STEP(restoredQueueShows());
    QVERIFY(!m_program->driver.find(QStringLiteral("serverChooserLayer"), true));
    // The three steps depend on each other. With the first server down no queued download can
    // finish in this run, so the paused songs are still there for switchedRun, which starts them
    // after the program has moved to the other server.
    if (!m_server.otherUrl.isEmpty()) {
        JOURNEY_STEP(stopTheServer());
        JOURNEY_STEP(queueTheAlbumsDownload());
        JOURNEY_STEP(switchToTheOtherServer());
    }
    JOURNEY_STEP(quitFromTheWindow());
}

void JourneyRun::switchedRun()
{
    // Needs the same profile and folder that nextRun left: the paused downloads and
    // downloads.json. The server the songs were queued from has to answer again, or the list never
    // empties.
    JOURNEY_STEP(downloadsFinishFromTheirServer());
    JOURNEY_STEP(quitFromTheWindow());
}

void JourneyRun::offlineUntilTheNetworkIsBack()
{
    WindowDriver& d = m_program->driver;
    // The window says it is offline, and the library shows what the mirror holds meanwhile.
    QVERIFY2(waitUntil([&] { return WindowDriver::inSight(d.find(QStringLiteral("offlineBadge"), true)); }, 30000),
             qPrintable(QStringLiteral("no offline badge; the log ends:\n") + logTail(20)));
    QCOMPARE(barText("offlineBadgeText"), QStringLiteral("Offline"));
    d.pointAndClick(d.get(QStringLiteral("sidebarEntry_1")));
    // What the mirror can know is the full list without the gained titles. With A, B and C on the
    // server and C gained, the page has to show exactly A and B. Both sides are sorted because the
    // page's own order is not what is tested.
    QStringList held = m_server.titles;
    for (const QString& gained : m_server.gainedTitles)
        held.removeAll(gained);
    held.sort();
    QVERIFY2(waitUntil([&] {
                 QStringList shown = visibleSongTitles();
                 shown.sort();
                 return shown == held;
             }, 10000),
             qPrintable(QStringLiteral("offline, the Songs page shows: ") + visibleSongTitles().join(QStringLiteral(", "))));
    shot(QStringLiteral("01-offline"));

    // The file stays empty, since its existence is the whole message; the test process answers by
    // creating kNetworkBackFile. It is asked for only now, after the offline library has been
    // checked, because the return of the network may change what the page shows.
    QFile wanted(QDir(m_folder).filePath(kNetworkWantedFile));
    QVERIFY(wanted.open(QIODevice::WriteOnly));
    wanted.close();
    QVERIFY2(waitUntil([&] { return QFile::exists(QDir(m_folder).filePath(kNetworkBackFile)); }, 30000),
             "the test did not bring the network back");
    // The kernel tells of the new route; the badge goes once the server has answered again.
    QVERIFY2(waitUntil([&] { return !WindowDriver::inSight(d.find(QStringLiteral("offlineBadge"), true)); }, 60000),
             qPrintable(QStringLiteral("the offline badge stayed; the log ends:\n") + logTail(20)));
}

void JourneyRun::serverChooserShows()
{
    WindowDriver& d = m_program->driver;
    // The first frame is already the whole chooser, not a page that fills in later.
    QVERIFY2(waitUntil([&] { return !m_program->firstFrameNames().isEmpty(); }, 20000), "no frame was drawn");
    // Checks the names kept from the first frame, while the wait further down looks at the live
    // window. A kind that loads late would pass that wait but fails here.
    QVERIFY2(m_program->firstFrameNames().contains(QStringLiteral("kindEntry_") + m_server.kindEntry),
             qPrintable(QStringList(m_program->firstFrameNames().values()).join(QStringLiteral(", "))));
    // Unseen while that frame is drawn, then opaque: no empty white window before it.
    QCOMPARE(m_program->firstFrameOpacity(), 0.0);
    QVERIFY(waitUntil([&] { return m_program->window()->opacity() == 1.0; }, 10000));
    QVERIFY2(waitUntil([&] { return WindowDriver::inSight(d.find(QStringLiteral("kindEntry_") + m_server.kindEntry, true)); }, 20000),
             "the server chooser did not show its kinds");
    QVERIFY(d.find(QStringLiteral("serverChooserLayer"), true));
    shot(QStringLiteral("01-chooser"));
}

void JourneyRun::signIn()
{
    signInTo(m_server.kindEntry, m_server.url, m_server.username, m_server.password);
}

// Takes a sign-in from the click on a server kind to the closed chooser. It expects the kinds to
// be in sight already, and on return the sync may be running, which librarySyncs then follows
// through m_taskTexts.
void JourneyRun::signInTo(const QString& kindEntry, const QString& url, const QString& username, const QString& password)
{
    WindowDriver& d = m_program->driver;
    d.pointAndClick(d.get(QStringLiteral("kindEntry_") + kindEntry));
    // until the form has slid in
    QVERIFY2(waitUntil([&] {
                 QQuickItem* back = d.find(QStringLiteral("reselectButton"), true);
                 QQuickItem* login = d.find(QStringLiteral("loginButton"), true);
                 // The buttons can be found while the form is still on its way in from the right.
                 // In a window 1000 wide, a button whose right edge is at 1300 is still sliding
                 // and one at 960 has arrived. Clicking earlier could miss the fields.
                 return back && login && WindowDriver::sceneRect(back).right() <= d.window()->width()
                        && WindowDriver::sceneRect(login).right() <= d.window()->width();
             }, 10000),
             "the sign-in form did not open");
    QCOMPARE(barText("serverKindName"), kindEntry);

    // The password comes last so that the focus is still in its field afterwards, where Return
    // sends the form.
    const QList<std::pair<QString, QString>> fields{{QStringLiteral("hostFieldInput"), url},
                                                     {QStringLiteral("usernameFieldInput"), username},
                                                     {QStringLiteral("passwordFieldInput"), password}};
    for (const auto& [field, text] : fields) {
        QQuickItem* input = d.get(field);
        QVERIFY(input);
        d.pointAndClick(input);
        // Typed keys go to the item with the focus, so typing before the field has it would put
        // the text elsewhere or lose it.
        QVERIFY2(waitUntil([&] { return input->hasActiveFocus(); }), qPrintable(field + QStringLiteral(" took no focus")));
        d.typeText(text);
        // Compares the whole text, so a lost key fails here, and so does text the field already
        // held before typing.
        QCOMPARE(textOf(input), text);
    }
    // The password shows as bullets only, on screen and in the screenshot.
    QCOMPARE(d.get(QStringLiteral("passwordFieldInput"))->property("displayText").toString(),
             QString(password.size(), QChar(0x2022)));
    shot(QStringLiteral("02-form"));

    // The recorder has to be in place before the form is sent, as a text shown briefly would be
    // gone before any polling saw it. The flag keeps a further sign-in on this object from
    // attaching a second recorder.
    if (!m_taskLineRecorded) {
        QQuickItem* taskLine = d.get(QStringLiteral("backgroundTaskText"));
        QVERIFY(taskLine);
        new TaskLineRecorder(taskLine, m_taskTexts);
        m_taskLineRecorded = true;
    }
    // Cleared before Return is pressed, so librarySyncs finds only texts that belong to this
    // sign-in. Clearing afterwards could throw away the start of a quick sync.
    m_taskTexts.clear();

    // Enter in the password field signs in, as a user expects of a form.
    QVERIFY(d.get(QStringLiteral("passwordFieldInput"))->hasActiveFocus());
    d.pressKey(Qt::Key_Return);
    QVERIFY2(waitUntil([&] { return barText("resultTitle") == QLatin1String("Login Success"); }, 30000),
             qPrintable(QStringLiteral("the sign-in ended with: ") + barText("resultTitle") + QLatin1Char(' ') + barText("resultText")));
    QVERIFY(waitUntil([&] { return WindowDriver::inSight(d.find(QStringLiteral("resultButton"), true)); }));
    QCOMPARE(barText("resultButton"), QStringLiteral("Enter Home Page"));
    shot(QStringLiteral("03-signed-in"));
    d.pointAndClick(d.get(QStringLiteral("resultButton")));
    QVERIFY2(waitUntil([&] { return !d.find(QStringLiteral("serverChooserLayer"), true); }, 10000),
             "the chooser stayed over the window");
}

void JourneyRun::librarySyncs()
{
    WindowDriver& d = m_program->driver;
    // The task line names the task that has run longest, the whole sync, while its steps come
    // and go below it, and is empty again once the sync has ended.
    const bool ended = waitUntil([&] {
        // An empty line alone proves nothing, as it is empty before the sync starts too. The
        // recorded text shows that the sync did start, even if it was over before this wait began,
        // and the empty line then shows that it ended.
        const bool shown = m_taskTexts.contains(QStringLiteral("Loading data..."));
        return shown && textOf(d.find(QStringLiteral("backgroundTaskText"))).isEmpty();
    }, 120000);
    QVERIFY2(ended, qPrintable(QStringLiteral("task line showed: ") + m_taskTexts.join(QStringLiteral(" | "))));
    shot(QStringLiteral("04-synced"));
}

// Each caller chooses the timeout by what may still be going on: 30000 ms right after the first
// sync, 5000 ms when the mirror alone should do, 120000 ms when gained music has to be fetched
// first, and 10000 ms when returning to the page before playing.
void JourneyRun::openSongs(int timeoutMs)
{
    WindowDriver& d = m_program->driver;
    d.pointAndClick(d.get(QStringLiteral("sidebarEntry_1")));
    QStringList expected = m_server.titles;
    // Sorting both lists makes the comparison independent of the page's order, yet still exact: a
    // missing, extra or doubled title keeps the lists unequal.
    expected.sort();
    const bool listed = waitUntil([&] {
        QStringList shown = visibleSongTitles();
        shown.sort();
        return d.find(QStringLiteral("songsRoutePage"), true) && shown == expected;
    }, timeoutMs);
    QVERIFY2(listed, qPrintable(QStringLiteral("the Songs page shows: ") + visibleSongTitles().join(QStringLiteral(", "))));
    QCOMPARE(barText("listTitle"), QStringLiteral("Songs"));
    QVERIFY2(barText("countText").contains(QString::number(expected.size())), qPrintable(barText("countText")));
    shot(QStringLiteral("05-songs"));
}

void JourneyRun::openAlbumsAndAnAlbum()
{
    WindowDriver& d = m_program->driver;
    d.pointAndClick(d.get(QStringLiteral("sidebarEntry_2")));
    QQuickItem* card = nullptr;
    QVERIFY2(waitUntil([&] {
                 QQuickItem* grid = d.find(QStringLiteral("albumsGrid"), true);
                 // visibleText searches the whole window, so the position inside the grid is what
                 // tells a card from the same words elsewhere. `card` lives outside the lambda
                 // because the click below uses the item found by the last poll.
                 card = visibleText(m_server.albumTitle);
                 return grid && card && isInside(card, grid);
             }, 10000),
             qPrintable(QStringLiteral("no album card titled ") + m_server.albumTitle));
    shot(QStringLiteral("06-albums"));
    d.pointAndClick(card);
    QVERIFY2(waitUntil([&] {
                 // Asks only that each expected song is in sight; other titles on the page do not
                 // matter. A song scrolled out of view would count as missing.
                 return std::all_of(m_server.albumSongs.cbegin(), m_server.albumSongs.cend(),
                                    [&](const QString& title) { return visibleSongTitle(title) != nullptr; });
             }, 10000),
             "the album page does not list its songs");
    shot(QStringLiteral("07-album"));
}

void JourneyRun::searchAccentedTitle()
{
    WindowDriver& d = m_program->driver;
    QQuickItem* box = d.get(QStringLiteral("mainSearchBox"));
    QVERIFY(box);
    d.pointAndClick(box);
    d.typeText(m_server.accentedTitle);
    d.pressKey(Qt::Key_Return);
    QVERIFY2(waitUntil([&] {
                 const QList<QQuickItem*> found = WindowDriver::itemsWithText(d.window()->contentItem(), m_server.accentedTitle);
                 // The search box itself now holds the typed title and is in sight, so without
                 // leaving out the items inside it the check would pass before any result arrived.
                 return std::any_of(found.cbegin(), found.cend(),
                                    [&](QQuickItem* item) { return WindowDriver::inSight(item) && !isInside(item, box); });
             }, 10000),
             qPrintable(QStringLiteral("no result shows ") + m_server.accentedTitle));
    shot(QStringLiteral("08-search"));
}

void JourneyRun::playByClickingARow()
{
    WindowDriver& d = m_program->driver;
    // The search may have left another page open, so this goes back to the full list of songs. It
    // also writes the "05-songs" picture of this run anew.
    JOURNEY_STEP(openSongs(10000));
    // Index 1 is the second title in the server's order, not in the order of the page. value()
    // gives an empty string when there are fewer than two, so the test library needs at least two
    // songs.
    m_played = m_server.titles.value(1);
    // the row, not the search box that may still hold the same words
    QQuickItem* title = visibleSongTitle(m_played);
    QVERIFY(title);
    d.pointAndClick(title);

    // The object behind the bar gives the playing state and the exact position, while barText
    // gives what the user sees. The checks below need both: a playing flag without a moving time
    // line is not enough.
    QObject* player = d.get(QStringLiteral("playerBar"))->property("player").value<QObject*>();
    QVERIFY(player);
    QVERIFY2(waitUntil([&] { return barText("barTitle") == m_played; }, 20000),
             qPrintable(QStringLiteral("the player bar shows ") + barText("barTitle")));
    // The time line moves: libmpv plays the stream.
    QVERIFY2(waitUntil([&] { return player->property("playing").toBool() && elapsedSeconds(barText("timeLine")) >= 2; }, 30000),
             qPrintable(QStringLiteral("the time line stays at ") + barText("timeLine")));
    if (m_server.hasCovers) {
        // The bar takes its tint from the playing cover.
        const QColor plain = coverAccentTarget(std::nullopt, std::nullopt);
        QVERIFY2(waitUntil([&] { return player->property("accent").value<QColor>() != plain; }, 20000),
                 "the player bar kept its plain tint");
    }
    shot(QStringLiteral("09-playing"));

    // Ctrl+L marks the playing song as a favourite on its server.
    const bool starred = player->property("starred").toBool();
    // The mark is compared with its state before the key, so this works whether or not the song
    // was a favourite already. It reads the player's property and does not ask the server.
    d.pressKey(Qt::Key_L, Qt::ControlModifier);
    QVERIFY2(waitUntil([&] { return player->property("starred").toBool() != starred; }, 20000),
             "Ctrl+L left the favourite mark as it was");
}

void JourneyRun::pauseFromThePlayerBar()
{
    WindowDriver& d = m_program->driver;
    QObject* player = d.get(QStringLiteral("playerBar"))->property("player").value<QObject*>();
    // The transport controls show while the pointer is over the title area.
    QTest::mouseMove(d.window(), WindowDriver::sceneRect(d.get(QStringLiteral("titleArea"))).center().toPoint());
    QQuickItem* button = nullptr;
    QRectF at;
    // shown, and settled where it slides in where it slides in
    QVERIFY2(waitUntil([&] {
                 button = d.find(QStringLiteral("playPauseButton"), true);
                 if (!WindowDriver::inSight(button))
                     return false;
                 // Two looks 100 ms apart have to find the button in the same place. With left
                 // edges at 600, 640 and 640 the third look succeeds. `at` starts as an empty
                 // rectangle, so the first look cannot pass, and a click is never aimed at a
                 // button that is still sliding.
                 const QRectF now = WindowDriver::sceneRect(button);
                 const bool settled = now == at;
                 at = now;
                 processEvents(100);
                 return settled;
             }),
             "no play/pause button on the player bar");
    shot(QStringLiteral("10-controls"));
    // Both spies are set up before the click so that a failure can tell a press that never arrived
    // from one that did not become a click. The signals are named as strings because `button` is a
    // plain QQuickItem here, a class without them.
    QSignalSpy clicks(button, SIGNAL(clicked()));
    QSignalSpy pressedSpy(button, SIGNAL(pressed()));
    d.pointAndClick(button);
    // The pause fades the sound out first: 100 ms to settle and at most 350 ms of fade, measured
    // on the clock however late its ticks come; the rest is slack for a busy machine.
    if (!waitUntil([&] { return !player->property("playing").toBool(); }, 10000)) {
        shot(QStringLiteral("11-still-playing"));
        QFAIL(qPrintable(QStringLiteral("still playing; the button took %1 press(es) and %2 click(s); the press went to %3; "
                                        "the log ends:\n%4")
                             .arg(pressedSpy.size())
                             .arg(clicks.size())
                             .arg(d.lastPressGrabber(), logTail(25))));
    }
    // the last position report of the stream may still arrive
    processEvents(500);
    const QString stopped = barText("timeLine");
    m_pausedAtMs = qint64(player->property("positionMs").toDouble());
    // A cleared playing flag could still leave the position running. Equal values 1.5 seconds
    // apart show that it has really stopped, and the position read before the wait is the one
    // nextRun expects to find restored.
    processEvents(1500);
    QCOMPARE(barText("timeLine"), stopped);
    QCOMPARE(qint64(player->property("positionMs").toDouble()), m_pausedAtMs);
    QVERIFY(m_pausedAtMs >= 2000);
    shot(QStringLiteral("11-paused"));
}

void JourneyRun::openNowPlaying()
{
    WindowDriver& d = m_program->driver;
    // Alt+Space slides the full-screen player in.
    d.pressKey(Qt::Key_Space, Qt::AltModifier);
    QQuickItem* layer = d.get(QStringLiteral("fullScreenPlayer"));
    QVERIFY(layer);
    // Visible comes true as soon as the slide begins; progress at exactly 1.0 is its end, so the
    // picture and the sizes below are taken from the finished layer.
    QVERIFY2(waitUntil([&] { return layer->isVisible() && layer->property("progress").toReal() == 1.0; }, 10000),
             "Alt+Space did not open the full-screen player");
    if (m_server.hasCovers) {
        // The cover fills the layer's background, not a square in its middle.
        QQuickItem* background = d.get(QStringLiteral("fullScreenBackground"));
        QVERIFY(background);
        QQuickItem* picture = nullptr;
        QList<QQuickItem*> below = background->childItems();
        // Goes through the tree level by level: the first item is taken from the front and its
        // children are added at the back, so the picture nearest to the background is found first.
        // It is recognised by having both a paintedWidth and a status property.
        while (!below.isEmpty() && !picture) {
            QQuickItem* item = below.takeFirst();
            if (item->property("paintedWidth").isValid() && item->property("status").isValid())
                picture = item;
            below << item->childItems();
        }
        QVERIFY(picture);
        QVERIFY2(waitUntil([&] { return picture->property("status").toInt() == 1; }, 10000), "no cover behind the player");
        // The painted size counts, not the item's own size, which may be larger than the picture
        // in it. On a 1280x800 background a square painted 800x800 fails, as 800 is below 1279.
        // The 1 taken off allows for rounding.
        QVERIFY2(picture->property("paintedWidth").toReal() >= background->width() - 1
                     && picture->property("paintedHeight").toReal() >= background->height() - 1,
                 qPrintable(QStringLiteral("the cover covers %1x%2 of %3x%4")
                                .arg(picture->property("paintedWidth").toReal())
                                .arg(picture->property("paintedHeight").toReal())
                                .arg(background->width())
                                .arg(background->height())));
    }
    shot(QStringLiteral("12-now-playing"));
    d.pointAndClick(d.get(QStringLiteral("fullScreenClose")));
    QVERIFY2(waitUntil([&] { return !layer->isVisible(); }, 10000), "the full-screen player did not close");
}

// Expects the song that pauseFromThePlayerBar left paused, so one click on play/pause starts it.
// The song plays before the server goes down, and Next then forces a load that cannot succeed. The
// rest counts what the user is told about it.
void JourneyRun::serverGoneStopsPlayback()
{
    WindowDriver& d = m_program->driver;
    QObject* player = d.get(QStringLiteral("playerBar"))->property("player").value<QObject*>();
    QVERIFY(player);
    // Playing again, from the bar.
    QTest::mouseMove(d.window(), WindowDriver::sceneRect(d.get(QStringLiteral("titleArea"))).center().toPoint());
    QQuickItem* next = nullptr;
    QQuickItem* play = nullptr;
    QRectF at;
    // shown, and settled where they slide in
    QVERIFY2(waitUntil([&] {
                 next = d.find(QStringLiteral("nextButton"), true);
                 play = d.find(QStringLiteral("playPauseButton"), true);
                 if (!WindowDriver::inSight(next) || !WindowDriver::inSight(play))
                     return false;
                 const QRectF now = WindowDriver::sceneRect(next);
                 const bool settled = now == at;
                 at = now;
                 processEvents(100);
                 return settled;
             }, 10000),
             "no transport buttons on the player bar");
    d.pointAndClick(play);
    QVERIFY2(waitUntil([&] { return player->property("playing").toBool(); }, 20000), "Play did not play");

    JOURNEY_STEP(stopTheServer());

    // Every notification shown from here on, once each.
    QSet<int> earlier;
    // Toasts already on screen are remembered by their id, so a message from before the click on
    // Next is not counted as its result.
    for (QQuickItem* toast : d.findAll(QStringLiteral("notifyToast"), true))
        earlier.insert(toast->property("entryId").toInt());
    QMap<int, QString> toasts;
    // Toasts may vanish between two checks, so this is called in each poll. The id is the key: a
    // toast seen ten times is stored once and stays in the map after it has left the screen, while
    // the same message under a new id counts again.
    auto collect = [&] {
        for (QQuickItem* toast : d.findAll(QStringLiteral("notifyToast"), true))
            if (const int id = toast->property("entryId").toInt(); !earlier.contains(id))
                toasts.insert(id, toast->property("message").toString());
    };
    // the transport buttons again, over the title area
    QTest::mouseMove(d.window(), WindowDriver::sceneRect(d.get(QStringLiteral("titleArea"))).center().toPoint());
    // Forgets the place measured before the server was stopped. Otherwise a button at its old
    // place would count as settled at the first look.
    at = QRectF();
    QVERIFY2(waitUntil([&] {
                 next = d.find(QStringLiteral("nextButton"), true);
                 if (!WindowDriver::inSight(next))
                     return false;
                 const QRectF now = WindowDriver::sceneRect(next);
                 const bool settled = now == at;
                 at = now;
                 processEvents(100);
                 return settled;
             }, 10000),
             "no next button on the player bar");
    const QString before = barText("barTitle");
    d.pointAndClick(next);
    const QString unreachable = serverUnreachableText();
    QVERIFY2(waitUntil([&] {
                 collect();
                 return toasts.values().contains(unreachable);
             }, 60000),
             qPrintable(QStringLiteral("shown: ") + QStringList(toasts.values()).join(QStringLiteral(" | "))));
    // The player stopped on the song it could not load instead of walking the queue.
    QVERIFY(waitUntil([&] { collect(); return !player->property("playing").toBool(); }, 10000));
    // Watches for another 10 * 200 ms = 2 seconds. A player that went on through the queue would
    // fail on the next song too and add a second toast, which the count below would reveal.
    for (int i = 0; i < 10; ++i) {
        collect();
        processEvents(200);
    }
    QVERIFY(!player->property("playing").toBool());
    QVERIFY2(toasts.size() == 1, qPrintable(QStringLiteral("shown: ") + QStringList(toasts.values()).join(QStringLiteral(" | "))));
    QVERIFY2(barText("barTitle") != before, "Next did not move to the next song");
    // The new song never got going, so its time line stands at 0. A missing time line would give
    // -1 and fail as well.
    QCOMPARE(elapsedSeconds(barText("timeLine")), 0);
    QQuickItem* shownPlay = d.find(QStringLiteral("playPauseButton"), true);
    if (shownPlay)
        QCOMPARE(shownPlay->property("glyph").toString(), AppIcons::glyph(QStringLiteral("play_arrow")));
    // The song that could not load is now the current one, at its start. firstRun writes these
    // values to played.json, so nextRun expects this song and not the one that was paused.
    m_played = barText("barTitle");
    m_pausedAtMs = 0;
    shot(QStringLiteral("13-server-gone"));

    // Reconnect says how it went.
    d.pointAndClick(d.find(QStringLiteral("reconnectButton"), true));
    QVERIFY2(waitUntil([&] {
                 collect();
                 // Two entries mean that Reconnect raised a toast of its own, although its text
                 // equals the first one. The map is ordered by id, so last() is the toast with the
                 // highest id.
                 return toasts.size() == 2 && toasts.last() == unreachable;
             }, 30000),
             qPrintable(QStringLiteral("shown: ") + QStringList(toasts.values()).join(QStringLiteral(" | "))));
}

// Any earlier answer is removed before the request is made; a kServerStoppedFile left in the
// folder would end the wait while the server is still up. The request is an empty file whose
// existence is the message.
void JourneyRun::stopTheServer()
{
    // The test process stops the server when asked, and says when it is down.
    QFile::remove(QDir(m_folder).filePath(kServerStoppedFile));
    QFile request(QDir(m_folder).filePath(kStopServerFile));
    QVERIFY(request.open(QIODevice::WriteOnly));
    request.close();
    QVERIFY2(waitUntil([&] { return QFile::exists(QDir(m_folder).filePath(kServerStoppedFile)); }, 60000),
             "the server was not stopped");
}

bool JourneyRun::clickWhenShown(const QString& objectName)
{
    QQuickItem* item = nullptr;
    // The lambda stores what it finds in `item`, so the click goes to the very item that ended the
    // wait. On a timeout this returns false instead of failing the test itself, which lets the
    // caller say what was missing.
    if (!waitUntil([&] { return (item = shownItem(m_program->driver, objectName)) != nullptr; }, 10000))
        return false;
    m_program->driver.pointAndClick(item);
    return true;
}

QStringList JourneyRun::downloadStatuses() const
{
    QStringList statuses;
    // Rows are numbered from 0 without gaps, so the first number not found ends the list: rows 0,
    // 1 and 2 give three texts, and an empty page gives an empty list.
    for (int i = 0;; ++i) {
        QQuickItem* status = m_program->driver.find(QStringLiteral("downloadStatus_%1").arg(i), true);
        if (!status)
            return statuses;
        statuses << textOf(status);
    }
}

void JourneyRun::queueTheAlbumsDownload()
{
    WindowDriver& d = m_program->driver;
    JOURNEY_STEP(openAlbumsAndAnAlbum());
    QVERIFY2(clickWhenShown(QStringLiteral("listMenuButton")), "the album page has no More");
    QVERIFY2(clickWhenShown(QStringLiteral("listMenuItem_downloadAll")), "the album's menu has no Download All");
    QQuickItem* start = nullptr;
    QVERIFY2(waitUntil([&] { return (start = shownItem(d, QStringLiteral("downloadStart"))); }, 10000),
             "Download All opened no download panel");
    // The original files: the highest quality, listed first.
    d.pointAndClick(shownItem(d, QStringLiteral("downloadQuality_0")));
    // Read while the panel is open, as it closes on Start. The run that checks the files is
    // another process, so the folder goes through downloads.json.
    const QString folder = textOf(shownItem(d, QStringLiteral("downloadFolderText")));
    QVERIFY(!folder.isEmpty());
    QVERIFY(writeJson(QDir(m_folder).filePath(QStringLiteral("downloads.json")), {{"folder", folder}}));
    shot(QStringLiteral("14-download-panel"));
    d.pointAndClick(start);
    QVERIFY2(waitUntil([&] { return !shownItem(d, QStringLiteral("downloadSettingsPanel")); }, 10000),
             "Start Download left the panel open");

    // Its server is down: the songs wait on the download page, where they are paused.
    d.pointAndClick(d.get(QStringLiteral("sidebarEntry_8")));
    const qsizetype songs = m_server.albumSongs.size();
    // Waits for one row per song and for the button that acts on all of them, so that pausing does
    // not happen while songs are still being added and would be left out.
    const bool listed = waitUntil([&] { return downloadStatuses().size() == songs && shownItem(d, QStringLiteral("downloadsToggleAll")); }, 20000);
    shot(QStringLiteral("15-downloads-waiting"));
    QVERIFY2(listed, qPrintable(QStringLiteral("the download page shows: ") + downloadStatuses().join(QStringLiteral(", "))));
    QVERIFY2(clickWhenShown(QStringLiteral("downloadsToggleAll")), "the download page has no Pause All");
    // The list built here repeats the word once per song. For three songs it is "Paused" three
    // times, so a missing row fails just as a different status does.
    QVERIFY2(waitUntil([&] { return downloadStatuses() == QStringList(songs, QStringLiteral("Paused")); }, 20000),
             qPrintable(QStringLiteral("after Pause All the download page shows: ") + downloadStatuses().join(QStringLiteral(", "))));
    shot(QStringLiteral("16-downloads-paused"));
}

void JourneyRun::switchToTheOtherServer()
{
    WindowDriver& d = m_program->driver;
    QVERIFY2(clickWhenShown(QStringLiteral("libraryStatusButton")), "the sidebar shows no library button");
    QVERIFY2(clickWhenShown(QStringLiteral("libraryAddButton")), "the library page has no Add");
    QVERIFY2(waitUntil([&] { return WindowDriver::inSight(d.find(QStringLiteral("kindEntry_") + m_server.otherKindEntry, true)); }, 20000),
             "Add showed no server kinds");
    // The same steps as at the first sign-in, with the second account. When they are done the
    // program has both servers and the downloads still belong to the first.
    JOURNEY_STEP(signInTo(m_server.otherKindEntry, m_server.otherUrl, m_server.otherUsername, m_server.otherPassword));
    JOURNEY_STEP(librarySyncs());
}

void JourneyRun::downloadsFinishFromTheirServer()
{
    WindowDriver& d = m_program->driver;
    d.pointAndClick(d.get(QStringLiteral("sidebarEntry_8")));
    const qsizetype songs = m_server.albumSongs.size();
    // The list has to come back from the profile as it was left, with each song still paused. Had
    // one started by itself, or been lost with the change of server, the comparison would fail.
    QVERIFY2(waitUntil([&] { return downloadStatuses() == QStringList(songs, QStringLiteral("Paused")); }, 20000),
             qPrintable(QStringLiteral("the download page shows: ") + downloadStatuses().join(QStringLiteral(", "))));
    shot(QStringLiteral("01-downloads-paused"));
    // The same button that paused everything in queueTheAlbumsDownload starts it again here, now
    // that all the songs are paused.
    QVERIFY2(clickWhenShown(QStringLiteral("downloadsToggleAll")), "the download page has no Start All");
    // Each finished download leaves the list.
    QVERIFY2(waitUntil([&] { return shownItem(d, QStringLiteral("downloadsEmpty")) != nullptr; }, 60000),
             qPrintable(QStringLiteral("the download page shows: ") + downloadStatuses().join(QStringLiteral(", "))));
    shot(QStringLiteral("02-downloads-done"));

    const QString folder = readJson(QDir(m_folder).filePath(QStringLiteral("downloads.json")))["folder"].toString();
    QVERIFY(!folder.isEmpty());
    QMap<QString, QByteArray> downloaded;
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Keyed by the path below the folder, so files of the same name in different subfolders
        // stay apart and a failure can list them readably.
        downloaded.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    // The counts have to agree, so a partial or additional file anywhere below the folder fails
    // the run, as does a missing one.
    QVERIFY2(downloaded.size() == m_server.albumFiles.size(),
             qPrintable(QStringLiteral("in %1: ").arg(folder) + QStringList(downloaded.keys()).join(QStringLiteral(", "))));
    for (const QString& serverFile : m_server.albumFiles) {
        QFile file(serverFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        // Compares bytes and leaves names aside, since a download may be named differently from
        // the server's file. An empty original is refused, because an empty download would equal
        // it and prove nothing.
        QVERIFY2(!original.isEmpty() && std::find(downloaded.cbegin(), downloaded.cend(), original) != downloaded.cend(),
                 qPrintable(QStringLiteral("no download equals %1 (%2 bytes); downloaded: ").arg(serverFile).arg(original.size())
                            + QStringList(downloaded.keys()).join(QStringLiteral(", "))));
    }
}

void JourneyRun::quitFromTheWindow()
{
    WindowDriver& d = m_program->driver;
    QQuickItem* close = d.get(QStringLiteral("closeButton"));
    QVERIFY(WindowDriver::inSight(close));
    // The click is passed in as a function so that it happens while runUntilExit is already
    // waiting for the end. The result has to be exit code 0 within 30 seconds. m_program's window
    // is not used after this.
    QCOMPARE(m_program->runUntilExit([&] { d.pointAndClick(close); }, 30000), 0);

    // What was typed at sign-in stays out of the log.
    QDirIterator logs(logsFolder(), QDir::Files, QDirIterator::Subdirectories);
    // Read after the program has ended, so messages from its shutdown are included. An empty
    // password would be found in any text, so the server has to use a real one.
    while (logs.hasNext()) {
        QFile file(logs.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(m_server.password.toUtf8()), qPrintable(file.fileName()));
    }
}

void JourneyRun::restoredQueueShows()
{
    WindowDriver& d = m_program->driver;
    QObject* player = d.get(QStringLiteral("playerBar"))->property("player").value<QObject*>();
    QVERIFY(player);
    QVERIFY2(waitUntil([&] { return barText("barTitle") == m_played; }, 20000),
             qPrintable(QStringLiteral("the player bar shows ") + barText("barTitle")));
    // Allows less than a second between the saved and the restored position. The time line gets
    // twice that, as it also drops the part of a second: left at 5900 ms and restored at 4950 ms,
    // it shows 0:04, which is 1900 ms off and still accepted.
    QVERIFY2(waitUntil([&] { return qAbs(qint64(player->property("positionMs").toDouble()) - m_pausedAtMs) < 1000; }, 10000),
             qPrintable(QStringLiteral("restored at %1 ms, left at %2 ms")
                            .arg(player->property("positionMs").toDouble())
                            .arg(m_pausedAtMs)));
    // whole seconds on the time line: a restore a few milliseconds off may cross one
    QVERIFY2(qAbs(elapsedSeconds(barText("timeLine")) * 1000 - m_pausedAtMs) < 2000,
             qPrintable(barText("timeLine") + QStringLiteral(", left at %1 ms").arg(m_pausedAtMs)));
    // The song comes back ready but silent: a restored queue must not start to play by itself.
    QVERIFY(!player->property("playing").toBool());
    shot(QStringLiteral("02-restored"));
}

} // namespace velorin::test

#include "journey_run.moc"
