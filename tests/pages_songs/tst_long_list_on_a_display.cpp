// The all-songs list of a library of 100,000 songs (titles in Latin, accented Latin and Chinese)
// in the program's window shell on a real X display, drawn by Qt's software renderer as the
// program draws where the processor draws OpenGL: after each burst of wheel notches, every row
// in sight shows its own song's title and artists, and nothing of the rows drawn there before.
// The pixels are read back from the display, as a user sees them.
#include "long_song_list.h"

#include "app/theme/app_theme.h"
#include "server_sync/generated_library.h"
#include "support/qml_test_view.h"
#include "support/xvfb_display.h"

#include <QApplication>
#include <QProcess>
#include <QSGRendererInterface>
#include <QScreen>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr int kSongs = 100000;
// Set in the child that runs on the display.
const char* kOnDisplay = "VELORIN_LIST_ON_DISPLAY";

QString titleOf(int n)
{
    return QString::fromUtf8(generated::mixedScriptWords(quint64(n) << 8) + ' ' + QByteArray::number(n));
}

QString artistOf(int n)
{
    return QString::fromUtf8(generated::mixedScriptWords((quint64(n % 2000) << 1) | 1));
}

// The pixels of text colour in the row's text item to the right of where its text ends: what
// is left there of another text. The text is light on the dark theme's ground.
int inkAfterText(const QImage& shown, const QQuickItem* text)
{
    const QRectF at = QmlTestView::sceneRect(text);
    const qreal dpr = shown.devicePixelRatio();
    const int left = int((at.left() + text->property("contentWidth").toDouble() + 3) * dpr);
    int ink = 0;
    for (int y = int(at.top() * dpr); y < int(at.bottom() * dpr) && y < shown.height(); ++y)
        for (int x = left; x < int(at.right() * dpr) && x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) > 150)
                ++ink;
    return ink;
}

} // namespace

class TestLongListOnADisplay : public QObject {
    Q_OBJECT

    LongSongList m_songs;
    QmlTestView* m_view = nullptr;
    QQuickItem* m_list = nullptr;

    void turn(int notches, int direction)
    {
        const QPointF at = QmlTestView::sceneRect(m_list).center();
        for (int i = 0; i < notches; ++i) {
            QWheelEvent notch(at, m_view->view().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * direction),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&m_view->view(), &notch);
            // a hand turns a few notches between two frames
            if (i % 3 == 2)
                QTest::qWait(5);
        }
    }

private slots:
    void initTestCase()
    {
        AppTheme::instance().setThemeMode(AppTheme::Mode::dark);
        QVERIFY(m_songs.open(kSongs, [](Song& song, int n) {
            song.title = titleOf(n);
            song.artists = {artistOf(n)};
            song.album = QString::fromUtf8(generated::mixedScriptWords(quint64(n / 12) << 1));
        }));
        m_view = &m_songs.view();
        m_list = m_songs.list();
        QCOMPARE(m_view->view().rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    }

    void cleanupTestCase() { m_songs.close(); }

    // Bursts of notches down, now and then up again, 40 in all: each row in sight below the
    // pinned play bar reads its own song, and no pixel of text stands after its title or its
    // artists.
    void everyRowShowsItsOwnSongAfterTheWheel()
    {
        QQuickItem* playBar = m_view->get(QStringLiteral("playBar"));
        QStringList wrong;
        int rows = 0;
        for (int burst = 0; burst < 40; ++burst) {
            turn(20 + (burst * 7) % 60, burst % 5 == 4 ? 1 : -1);
            // the rows read again come, and the window has drawn them
            QTest::qWait(400);
            m_view->waitForFrame();
            const QImage shown = m_view->view().screen()->grabWindow(m_view->view().winId()).toImage();
            const double top = QmlTestView::sceneRect(playBar).bottom();
            const double bottom = QmlTestView::sceneRect(m_list).bottom();
            for (QQuickItem* row : m_list->property("contentItem").value<QQuickItem*>()->childItems()) {
                const QVariant index = row->property("index");
                const QRectF at = QmlTestView::sceneRect(row);
                if (!index.isValid() || !row->isVisible() || at.top() < top || at.bottom() > bottom)
                    continue;
                QQuickItem* title = row->findChild<QQuickItem*>(QStringLiteral("songTileTitle"));
                QQuickItem* subtitle = row->findChild<QQuickItem*>(QStringLiteral("songTileSubtitle"));
                if (!title || !subtitle)
                    continue;   // still being read
                ++rows;
                const int song = kSongs - 1 - index.toInt();
                const QString where = QStringLiteral("row %1 (burst %2): ").arg(index.toInt()).arg(burst);
                if (title->property("text").toString() != titleOf(song))
                    wrong << where + QStringLiteral("title \"%1\"").arg(title->property("text").toString());
                if (!subtitle->property("text").toString().startsWith(artistOf(song)))
                    wrong << where + QStringLiteral("subtitle \"%1\"").arg(subtitle->property("text").toString());
                for (QQuickItem* text : {title, subtitle})
                    if (const int ink = inkAfterText(shown, text); ink > 2)
                        wrong << where + QStringLiteral("%1 pixels after \"%2\"").arg(ink).arg(text->property("text").toString());
            }
        }
        QVERIFY2(rows >= 150, qPrintable(QString::number(rows)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

// The test runs in a child on a display of its own (the display's libraries are given the
// address checks they pass); the parent holds the display and answers the child's result.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty(kOnDisplay)) {
        QCoreApplication app(argc, argv);
        XvfbDisplay display;
        if (const QString failure = display.start(); !failure.isEmpty()) {
            qWarning("%s", qPrintable(failure));
            return 1;
        }
        QProcessEnvironment env = display.programEnvironment();
        env.insert(QString::fromLatin1(kOnDisplay), QStringLiteral("1"));
        // the renderer the program takes where the processor draws OpenGL
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        // as long as the test function's own bound, which the child keeps to
        const int bound = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
        if (!child.waitForStarted(10000) || !child.waitForFinished(bound > 0 ? bound : 300000)) {
            child.kill();
            child.waitForFinished(10000);
            return 1;
        }
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    QApplication app(argc, argv);
    TestLongListOnADisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_long_list_on_a_display.moc"
