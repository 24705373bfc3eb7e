/*
 * Checks the conversion of server lyrics to LRC text, in which a timed line starts with a
 * [mm:ss.mmm] tag. One table of event lists drives two converters, since their inputs differ here
 * just in the name of the offset key. Structured lyrics have a table of their own because they
 * handle bad input differently: the event list converter throws ReadError, while the structured
 * one hands the text back unchanged.
 */
#include "model/read_error.h"
#include "model/server_lyrics.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {
// Text that fails to parse yields an empty array here, so a fixture has to be valid JSON to test
// what its row name says.
QJsonArray arr(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array();
}
}

class TestServerLyrics : public QObject {
    Q_OBJECT
private slots:
    void timedLists_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<QString>("lrc");
        // There are 10000 ticks in a millisecond: 12345670000 ticks are 1234567 ms, which is 20
        // minutes and 34.567 seconds.
        QTest::newRow("ticks to ms") << QByteArray(R"([{"StartPositionTicks":12345670000,"Text":"La"}])")
                                     << "[20:34.567] La";
        // 3723000 ms is 1:02:03, but the tag has no hour part, so the minutes run on to 62.
        QTest::newRow("past one hour keeps total minutes")
            << QByteArray(R"([{"StartPositionTicks":37230000000,"Text":"x"}])") << "[62:03.000] x";
        // An entry with neither offset nor text still takes up a line, hence the two newlines in a
        // row.
        QTest::newRow("untimed line without text is empty")
            << QByteArray(R"([{"StartPositionTicks":0,"Text":"a"},{},{"StartPositionTicks":10000,"Text":"b"}])")
            << "[00:00.000] a\n\n[00:00.001] b";
        QTest::newRow("null offset") << QByteArray(R"([{"StartPositionTicks":null,"Text":"plain"}])") << "plain";
        QTest::newRow("two lines, one newline") << QByteArray(R"([{"Text":"a"},{"Text":"b"}])") << "a\nb";
        // 19999.9 ticks are just under 2 ms and give 1, so the value is cut off, not rounded.
        QTest::newRow("fractional ticks truncate") << QByteArray(R"([{"StartPositionTicks":19999.9,"Text":"t"}])")
                                                   << "[00:00.001] t";
        QTest::newRow("empty") << QByteArray("[]") << "";
    }
    void timedLists()
    {
        QFETCH(QByteArray, events);
        QFETCH(QString, lrc);
        QCOMPARE(trackEventsToLrc(arr(events)), lrc);
        QByteArray jellyfin = events;
        // Renaming the key in the raw bytes lets both converters share the rows and expected
        // texts. The fixture texts must not contain the key name themselves.
        jellyfin.replace("StartPositionTicks", "Start");
        QCOMPARE(jellyfinLyricsToLrc(arr(jellyfin)), lrc);
    }

    void timedListFailures_data()
    {
        QTest::addColumn<QByteArray>("events");
        // Missing text is an error just when the line has an offset; an entirely empty entry is
        // accepted in the table above.
        QTest::newRow("timed without text") << QByteArray(R"([{"StartPositionTicks":1}])");
        QTest::newRow("text not a text") << QByteArray(R"([{"StartPositionTicks":1,"Text":5}])");
        QTest::newRow("offset a text") << QByteArray(R"([{"StartPositionTicks":"1","Text":"a"}])");
        // 1e300 is a valid JSON number but far outside the 64-bit integer range, so it must be
        // refused before conversion.
        QTest::newRow("offset huge") << QByteArray(R"([{"StartPositionTicks":1e300,"Text":"a"}])");
        QTest::newRow("entry not an object") << QByteArray(R"([3])");
    }
    void timedListFailures()
    {
        QFETCH(QByteArray, events);
        QVERIFY_THROWS_EXCEPTION(ReadError, trackEventsToLrc(arr(events)));
    }

    void structured_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QString>>("lrc");
        using O = std::optional<QString>;
        // Offsets are in milliseconds here, not ticks, and each line ends with a newline, whereas
        // the event lists put newlines between lines.
        QTest::newRow("timed line") << O(R"([{"line":[{"start":83456,"value":"v"}]}])") << O("[01:23.456] v\n");
        QTest::newRow("5 ms") << O(R"([{"line":[{"start":5,"value":"a"}]}])") << O("[00:00.005] a\n");
        QTest::newRow("past one hour") << O(R"([{"line":[{"start":3723000,"value":"a"}]}])") << O("[62:03.000] a\n");
        QTest::newRow("untimed line") << O(R"([{"line":[{"value":"plain"}]},{"line":[]}])") << O("plain\n");
        QTest::newRow("not json") << O("[00:01.00] raw lrc") << O("[00:01.00] raw lrc");
        // One bad line makes the whole input come back as it was; no partial LRC is produced.
        QTest::newRow("start not an integer") << O(R"([{"line":[{"start":1.5,"value":"a"}]}])")
                                              << O(R"([{"line":[{"start":1.5,"value":"a"}]}])");
        QTest::newRow("value missing") << O(R"([{"line":[{"start":1}]}])") << O(R"([{"line":[{"start":1}]}])");
        QTest::newRow("no line list") << O(R"([{"lang":"en"}])") << O(R"([{"lang":"en"}])");
        QTest::newRow("an object") << O(R"({"line":[]})") << O(R"({"line":[]})");
        // An entry with no lines gives an empty text, while an empty outer list, blank input or
        // absent input gives no text at all.
        QTest::newRow("empty line list") << O(R"([{"line":[]}])") << O("");
        QTest::newRow("empty list") << O("[]") << O();
        QTest::newRow("blank") << O("  ") << O();
        QTest::newRow("absent") << O() << O();
    }
    void structured()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QString>, lrc);
        QCOMPARE(structuredLyricsToLrc(text), lrc);
    }

    void timeTags()
    {
        QCOMPARE(lrcTimeTag(0), QString("00:00.000"));
        // One millisecond short of a minute must not round up to 01:00.
        QCOMPARE(lrcTimeTag(59999), QString("00:59.999"));
        QCOMPARE(lrcTimeTag(6000000), QString("100:00.000"));
        // Negative times are clamped to zero.
        QCOMPARE(lrcTimeTag(-5), QString("00:00.000"));
    }
};

QTEST_GUILESS_MAIN(TestServerLyrics)
#include "tst_server_lyrics.moc"
