/*
 * Feeds playback positions to the lyric line updater and checks which line it makes current, with
 * the text before and after it. A fixture joins a player service, a fake queue and the updater;
 * the updater's result comes back through the service's lyricLineChanged signal, where the fixture
 * collects it. The updater remembers the line it last posted, so the order of positions matters: a
 * second position on the same line normally posts nothing, and position 0 clears the line.
 */
#include "player/lyric_line_updater.h"
#include "player/player_service.h"
#include "player_fakes.h"
#include "settings/global_settings.h"

#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Indices 0 to 3 start at seconds 1 to 4. Index 2 holds a single space and serves as the blank
// line.
const QString kLyric = QStringLiteral("[00:01.000]one\n[00:02.000]two\n[00:03.000] \n[00:04.000]four");

// Member order matters: the clock and timers exist before the service that uses them, and the
// service and settings before the updater. The updater asks for the settings through a lambda, so
// a test can change `settings` after construction.
struct Fixture {
    ManualClock clock;
    test::ManualTimers timers;
    PlayerService service{clock, timers.factory()};
    // Not owned: the service holds the controller, and this pointer is kept only to reach the
    // fake's fields.
    test::FakeQueueControl* queue = nullptr;
    LyricLineSettings settings;
    LyricLineUpdater updater{service, [this] { return settings; }};
    QList<std::optional<CurrentLyricLine>> posted;

    explicit Fixture(QList<QueueItem> items, int current = 0)
    {
        auto controller = std::make_unique<test::FakeQueueControl>();
        // Taken before the move, which leaves `controller` empty.
        queue = controller.get();
        service.setQueueController(std::move(controller));
        queue->held = PlayQueue(std::move(items), current, QStringLiteral("q"), PlayMode::all, {});
        QObject::connect(&service, &PlayerService::lyricLineChanged, &service,
                         [this](const std::optional<CurrentLyricLine>& line) { posted.append(line); });
    }

    // Answers the last line posted by this one call. Nullopt means nothing was posted, which
    // differs from a posted line with index -1, the cleared state.
    std::optional<CurrentLyricLine> at(qint64 ms)
    {
        posted.clear();
        updater.updateCurrentLyricLine(PlaybackProgress{std::chrono::milliseconds(ms)});
        return posted.isEmpty() ? std::nullopt : posted.last();
    }
};

// Entry 0 of lyricLines is the main lyric and entry 1 the translation. The artist and album carry
// the id, so the ending text shows which song it was built from.
QueueItem withLyric(const QString& id, const QString& main, const QString& translation = {}, int offset = 0)
{
    QueueItem item = test::song(id);
    item.artist = QStringLiteral("artist ") + id;
    item.album = QStringLiteral("album ") + id;
    item.lyricLines = QStringList{main, translation};
    item.lyricOffset = offset;
    return item;
}

} // namespace

// Lets std::optional<QString> be a column type in the test tables.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLyricLine : public QObject {
    Q_OBJECT
private slots:
    // blank lines are kept as " ", so a white-space line takes its place in the lyric
    void initTestCase() { GlobalSettings::instance().theme.ignoreEmptyLine = false; }

    // Which line is current at a position, with the song's offset added to it.
    void lineAtPosition_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("before the first line: the first") << 0 << qint64(500) << 0 << "one";
        QTest::newRow("inside the second line") << 0 << qint64(2500) << 1 << "two";
        // The offset is added to the position: 1500 + 500 = 2000 just reaches "two", while 1400 +
        // 500 = 1900 in the next row is still in "one".
        QTest::newRow("+500 ms: half a second early") << 500 << qint64(1500) << 1 << "two";
        QTest::newRow("+500 ms: not yet a whole second early") << 500 << qint64(1400) << 0 << "one";
        // 2400 - 500 = 1900, so "two" hasn't started yet.
        QTest::newRow("-500 ms: half a second late") << -500 << qint64(2400) << 0 << "one";
        QTest::newRow("a blank line keeps the text while the index moves") << 0 << qint64(3200) << 2 << "two";
        QTest::newRow("after the last line: the last") << 0 << qint64(90000) << 3 << "four";
    }

    void lineAtPosition()
    {
        QFETCH(int, offset);
        QFETCH(qint64, position);
        QFETCH(int, index);
        QFETCH(QString, text);
        Fixture f({withLyric("a", kLyric, {}, offset)});
        // walks up to the position as playback would, so a blank line finds the earlier text
        for (qint64 p = 100; p < position; p += 100)
            f.at(p);
        f.at(position);
        // Read from the updater and not from the last call, which posts nothing when an earlier
        // step of the walk had already reached this line.
        const std::optional<CurrentLyricLine> now = f.updater.current();
        QVERIFY(now);
        QCOMPARE(now->index, index);
        QCOMPARE(now->text.value_or(QString()), text);
        QCOMPARE(now->songId, QStringLiteral("a"));
    }

    // The text after the last line, built from the next song in the queue.
    void endingText_data()
    {
        QTest::addColumn<std::optional<QString>>("tips");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<QString>("next");
        QTest::newRow("no setting") << std::optional<QString>() << true << "(End)";
        // Set but empty is not the same as not set: the default "End" isn't used, and only the
        // brackets around the text remain.
        QTest::newRow("an empty setting stays empty") << std::optional<QString>(QString()) << true << "()";
        QTest::newRow("placeholders with a next song")
            << std::optional<QString>("{nTitle} - {nArtist} / {nAlbum}") << true << "(title b - artist b / album b)";
        // With no next song, each placeholder becomes 无.
        QTest::newRow("placeholders without a next song")
            << std::optional<QString>("{nTitle} - {nArtist}") << false << "(无 - 无)";
    }

    void endingText()
    {
        QFETCH(std::optional<QString>, tips);
        QFETCH(bool, hasNext);
        QFETCH(QString, next);
        QList<QueueItem> items{withLyric("a", kLyric)};
        if (hasNext)
            items.append(withLyric("b", kLyric));
        Fixture f(items);
        f.settings.lyricEndingTips = tips;
        // 4500 is past the last stamp at 4000, so there is no following lyric line and `next`
        // holds the ending text.
        const auto line = f.at(4500);
        QVERIFY(line);
        QCOMPARE(line->index, 3);
        QCOMPARE(line->next.value_or(QString()), next);
        // The blank line at index 2 is passed over, so the previous text is that of index 1.
        QCOMPARE(line->previous.value_or(QString()), QStringLiteral("two"));
    }

    void onePostPerLineAndClears()
    {
        Fixture f({withLyric("a", kLyric)});
        QVERIFY(f.at(1100));
        QVERIFY(!f.at(1200));   // same line: nothing posted
        // position 0 at the start of a song clears what is shown
        const auto cleared = f.at(0);
        // Clearing is itself a post: a line with index -1 and no text.
        QVERIFY(cleared);
        QCOMPARE(cleared->index, -1);
        QVERIFY(!cleared->text);
        QVERIFY(!f.at(0));      // nothing left to clear
    }

    void shortLyricsIgnored_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("index");
        QTest::newRow("4 lines: the empty line") << 4 << -1;
        QTest::newRow("5 lines are used") << 5 << 1;
    }

    void shortLyricsIgnored()
    {
        QFETCH(int, lines);
        QFETCH(int, index);
        QStringList text;
        // Both %1 take the same number, giving "[00:01.000]l1" and so on. The fixed zero before it
        // limits this to nine lines.
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("[00:0%1.000]l%1").arg(i + 1);
        Fixture f({withLyric("a", text.join('\n'))});
        f.settings.ignoreShortLyrics = true;
        // Both positions lie in the second line. An ignored lyric must post the empty line each
        // time, whereas a used one posts only at 2100, so its index is read from current() below.
        for (qint64 p : {2100, 2200}) {
            const auto line = f.at(p);
            if (index < 0) {
                QVERIFY(line);
                QCOMPARE(line->index, -1);
            }
        }
        if (index >= 0)
            QCOMPARE(f.updater.current()->index, index);
    }

    void translationAsNext()
    {
        Fixture f({withLyric("a", "[00:01.000]one\n[00:02.000]two", "[00:01.000]一")});
        f.settings.preferTranslationLyricBar = true;
        const auto line = f.at(1500);
        QCOMPARE(line->translation.value_or(QString()), QStringLiteral("一"));
        // With the setting on, `next` carries the translation of the current line in place of the
        // following line, "two".
        QCOMPARE(line->next.value_or(QString()), QStringLiteral("一"));
        f.settings.preferTranslationLyricBar = false;
        // Clears the current line so that 1500 is posted again under the changed setting. Without
        // this the same line would post nothing, and the next check would read an empty optional.
        f.at(0);
        QCOMPARE(f.at(1500)->next.value_or(QString()), QStringLiteral("two"));
    }
};

QTEST_GUILESS_MAIN(TestLyricLine)
#include "tst_lyric_line.moc"
