/*
 * Checks the pieces that read an HTTP answer from raw bytes: parseResponseHead for the status line
 * and headers, ChunkedBodyDecoder for chunked bodies and InflatingBodyDecoder for gzip and
 * deflate. Both decoders keep state between calls to feed, so the same input is cut into pieces of
 * several sizes and must give the same output each time. A false return from feed means broken
 * input, while isDone tells a finished body from one that was merely cut off.
 */
#include "cache/http_body_decoder.h"
#include "cache/proxy_http.h"
#include "audio_fixtures.h"

#include <QtTest>

using namespace velorin;

namespace {

// Feeds `input` in pieces of `step` bytes (0: all at once); false when the decoder refused.
template <typename Decoder>
bool feedInPieces(Decoder& decoder, const QByteArray& input, int step, QByteArray& out)
{
    // A step of 0 would never advance the loop below, so it stands for one call with the whole
    // input.
    if (step <= 0)
        return decoder.feed(input.constData(), input.size(), out);
    for (qsizetype i = 0; i < input.size(); i += step) {
        // The last piece may be shorter than step. After a refusal, out keeps whatever was decoded
        // before it.
        if (!decoder.feed(input.constData() + i, std::min<qsizetype>(step, input.size() - i), out))
            return false;
    }
    return true;
}

// The running line numbers make lost, repeated or swapped parts visible. Whole lines are added
// until there is enough, then the text is cut to exactly size bytes.
QByteArray text(int size)
{
    QByteArray b;
    for (int i = 0; b.size() < size; ++i)
        b += "line " + QByteArray::number(i) + " of a lyric or an XML answer\n";
    return b.left(size);
}

} // namespace

class TestHttpBodyDecoder : public QObject {
    Q_OBJECT
private slots:
    void chunkedBodies_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("done");
        QTest::newRow("two chunks") << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") << QByteArray("hello world")
                                    << true << true;
        // Neither the extension after the size nor the trailer line may show up in the body.
        QTest::newRow("extension and trailer") << QByteArray("5;name=v\r\nhello\r\n0\r\nX-Sum: 1\r\n\r\n")
                                               << QByteArray("hello") << true << true;
        // A is hexadecimal for 10, the length of the data that follows.
        QTest::newRow("upper-case hex, bare LF") << QByteArray("A\nabcdefghij\n0\n\n") << QByteArray("abcdefghij")
                                                 << true << true;
        // A cut body is valid but not done, so a caller that looks only at the result of feed
        // would take it for complete.
        QTest::newRow("cut before the last chunk") << QByteArray("5\r\nhello\r\n") << QByteArray("hello") << true << false;
        QTest::newRow("bytes after the end are ignored") << QByteArray("1\r\na\r\n0\r\n\r\nGARBAGE") << QByteArray("a")
                                                         << true << true;
        QTest::newRow("size is not hex") << QByteArray("zz\r\nhello\r\n") << QByteArray() << false << false;
        // After the two announced bytes the decoder needs a line end and meets an l instead.
        QTest::newRow("data longer than its size") << QByteArray("2\r\nhello\r\n0\r\n\r\n") << QByteArray("he")
                                                   << false << false;
        // The size line never ends, so the decoder has to give up within 5000 digits instead of
        // waiting for more.
        QTest::newRow("endless size line") << QByteArray(5000, '1') << QByteArray() << false << false;
    }
    void chunkedBodies()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, body);
        QFETCH(bool, valid);
        QFETCH(bool, done);
        // Every way the network may cut the bytes gives the same result.
        for (int step : {0, 1, 2, 3, 7}) {
            // Made anew for each step, because a decoder remembers its position in the body.
            ChunkedBodyDecoder decoder;
            QByteArray out;
            QCOMPARE(feedInPieces(decoder, wire, step, out), valid);
            // For refused input the output is not compared, so the body given in those rows is not
            // checked.
            if (valid) {
                QCOMPARE(out, body);
                QCOMPARE(decoder.isDone(), done);
            }
        }
    }

    void compressedBodies_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("body");
        // 70000 bytes is more than twice deflate's 32 KiB window, so decoding has to carry on well
        // past one window.
        const QByteArray a = text(70000);
        const QByteArray b = text(300);
        const QByteArray zlib = qCompress(a).mid(4); // without Qt's length prefix
        QTest::newRow("gzip") << test::gzipped(a) << a;
        // A gzip stream may hold several members. The decoder must start again after the first one
        // ends and append the second to the same output.
        QTest::newRow("two gzip members") << test::gzipped(a) + test::gzipped(b) << a + b;
        QTest::newRow("zlib deflate") << zlib << a;
        // Takes off the 2-byte zlib header and the 4-byte checksum at the end, six bytes in all,
        // leaving bare deflate data.
        QTest::newRow("raw deflate") << zlib.mid(2, zlib.size() - 6) << a;
    }
    void compressedBodies()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, body);
        for (int step : {0, 1, 1000}) {
            InflatingBodyDecoder decoder;
            QByteArray out;
            QVERIFY(feedInPieces(decoder, wire, step, out));
            // Compared first so that a wrong length is reported as two plain numbers.
            QCOMPARE(out.size(), body.size());
            QVERIFY(out == body);
            QVERIFY(decoder.isDone());
        }
    }

    void brokenCompressedBodiesAreNoticed()
    {
        const QByteArray member = test::gzipped(text(5000));
        {
            InflatingBodyDecoder decoder;
            QByteArray out;
            // Half a member is not an error in itself, since the rest could still arrive.
            QVERIFY(decoder.feed(member.constData(), member.size() / 2, out));
            QVERIFY(!decoder.isDone()); // a cut body never counts as ended
        }
        {
            // The damage covers offsets 12 to 39, past the ten fixed bytes of the gzip header, so
            // the data is still recognised as gzip and the fault must be found while inflating.
            QByteArray corrupt = member;
            for (qsizetype i = 12; i < 40; ++i)
                corrupt[i] = char(0xff);
            InflatingBodyDecoder decoder;
            QByteArray out;
            QVERIFY(!decoder.feed(corrupt.constData(), corrupt.size(), out));
        }
    }

    void responseHeads_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("result"); // HeadParse
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        // A length of -1 means that the head gives no usable length.
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("chunked");
        const int ok = int(HeadParse::complete);
        const int bad = int(HeadParse::invalid);
        QTest::newRow("length") << QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\n\r\n") << ok << 206
                                << QByteArray("Partial Content") << qint64(10) << false;
        // The chunk sizes decide where the body ends, so the Content-Length of 3 is dropped and
        // the length reads -1.
        QTest::newRow("chunked wins over length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n")
                                                  << ok << 200 << QByteArray("OK") << qint64(-1) << true;
        QTest::newRow("no reason, HTTP/1.0") << QByteArray("HTTP/1.0 404\r\n\r\n") << ok << 404 << QByteArray() << qint64(-1) << false;
        QTest::newRow("incomplete") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << int(HeadParse::incomplete) << 0
                                    << QByteArray() << qint64(-1) << false;
        QTest::newRow("not HTTP") << QByteArray("ICY 200 OK\r\n\r\n") << bad << 0 << QByteArray() << qint64(-1) << false;
        QTest::newRow("status not three digits") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << bad << 0 << QByteArray()
                                                 << qint64(-1) << false;
        // Only digits are allowed: a sign that a lenient number parser would accept makes the
        // whole head invalid.
        QTest::newRow("signed length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n") << bad << 0
                                       << QByteArray() << qint64(-1) << false;
        // A coding other than chunked makes the head invalid even though its syntax is correct.
        QTest::newRow("unknown transfer coding") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n") << bad
                                                 << 0 << QByteArray() << qint64(-1) << false;
    }
    void responseHeads()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(qint64, length);
        QFETCH(bool, chunked);
        HttpResponseHead head;
        qsizetype consumed = 0;
        // The added text stands for body bytes that arrive together with the head; consumed must
        // stop right before them. In the incomplete row it only lengthens the unfinished header
        // line.
        QCOMPARE(int(parseResponseHead(wire + "body", head, consumed)), result);
        // The other fields are checked only for a complete head, so the zeros and empty values in
        // the remaining rows are just fillers.
        if (result != int(HeadParse::complete))
            return;
        QCOMPARE(consumed, wire.size());
        QCOMPARE(head.status, status);
        QCOMPARE(head.reason, reason);
        QCOMPARE(head.contentLength, length);
        QCOMPARE(head.chunked, chunked);
    }
};

QTEST_GUILESS_MAIN(TestHttpBodyDecoder)
#include "tst_http_body_decoder.moc"
