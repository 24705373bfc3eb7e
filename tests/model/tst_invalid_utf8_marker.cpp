/*
 * Checks that each byte which is not part of valid UTF-8 is replaced by a mark, while valid text
 * passes unchanged. Each row is marked whole, then repeated and fed through the incremental
 * marker, and the two results must match.
 */
#include "model/invalid_utf8_marker.h"
#include "model/unreadable_items.h"

#include <QtTest>

using namespace velorin;

class TestInvalidUtf8Marker : public QObject {
    Q_OBJECT
private slots:
    void marks_data()
    {
        const QByteArray mark = QString(QChar(kInvalidUtf8Mark)).toUtf8();
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("marked");
        const QByteArray mixed = "<a t=\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xb5 plain ascii text\"/>";
        QTest::newRow("clean, every width") << mixed << mixed;
        QTest::newRow("stray bytes") << QByteArray("x\xff\xfey") << "x" + mark + mark + "y";
        // The literal is split because b is a hex digit and would otherwise be read as part of the
        // escape.
        QTest::newRow("lone continuation") << QByteArray("a\x80\x80" "b") << "a" + mark + mark + "b";
        // An overlong "/" and an encoded surrogate are marked byte by byte: two marks, then three.
        QTest::newRow("overlong and surrogate") << QByteArray("\xc0\xaf|\xed\xa0\x80")
                                                << mark + mark + "|" + mark + mark + mark;
        QTest::newRow("cut off at the end") << QByteArray("ok \xe6\x97") << "ok " + mark + mark;
        QTest::newRow("continuations past a sequence") << QByteArray("\xf0\x9f\x8e\xb5\x80\x80 z")
                                                         << "\xf0\x9f\x8e\xb5" + mark + mark + " z";
        // The declaration names another encoding, so the \xe9 byte must stay as it is.
        QTest::newRow("other encoding declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>")
                                                 << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>");
    }

    // Handed out in pieces of any size, the document is marked exactly as it is whole: no
    // sequence cut at a piece's end is taken for a stray byte.
    void marks()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, marked);
        QCOMPARE(withInvalidUtf8Marked(document), marked);
        const QByteArray repeated = document.repeated(7);
        const QByteArray repeatedMarked = withInvalidUtf8Marked(repeated);
        if (!document.startsWith("<?xml"))
            QCOMPARE(repeatedMarked, marked.repeated(7));
        // Size 1 cuts every multi-byte sequence at each of its bytes; larger sizes move the cuts
        // about.
        for (qsizetype size = 1; size <= 24; ++size) {
            InvalidUtf8Marker marker(repeated);
            QByteArray joined;
            // The guard turns a marker that never finishes into a failure instead of a hang.
            for (int guard = 0; !marker.atEnd() && guard < 10000; ++guard)
                joined += marker.next(size);
            QVERIFY(marker.atEnd());
            QCOMPARE(joined, repeatedMarked);
        }
    }
};

QTEST_GUILESS_MAIN(TestInvalidUtf8Marker)
#include "tst_invalid_utf8_marker.moc"
