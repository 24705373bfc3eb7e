// The all-songs list of a library of 100,000 songs in the program's own window, opened from the
// sidebar: a scroll bar shows with a handle a pointer can take and drags to any row, Home and
// End go to the ends, Page Up and Page Down move a page of the rows in view, the arrows a row,
// a wheel notch the desktop's wheel scroll lines; keys with Ctrl go on to the window's shortcuts.
#include "long_song_list.h"

#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQmlEngine>
#include <QStyleHints>
#include <QQmlError>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr int kSongs = 100000;
constexpr double kRow = 64;

// The lowest row number of the rows built inside the view; -1 when none is.
int firstRowInView(QQuickItem* list)
{
    const double top = list->property("contentY").toDouble();
    const double bottom = top + list->height();
    int first = -1;
    for (QQuickItem* item : list->property("contentItem").value<QQuickItem*>()->childItems()) {
        const QVariant index = item->property("index");
        if (!index.isValid() || !item->isVisible() || item->y() + item->height() <= top || item->y() >= bottom)
            continue;
        if (first < 0 || index.toInt() < first)
            first = index.toInt();
    }
    return first;
}

// The item drawn on top at a point of the scene: the last in paint order (by z, then by order)
// of the visible items that draw something there.
QQuickItem* topmostDrawnAt(QQuickItem* item, QPointF at)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (QQuickItem* hit = topmostDrawnAt(*child, at))
            return hit;
    if ((item->flags() & QQuickItem::ItemHasContents) && QmlTestView::sceneRect(item).contains(at))
        return item;
    return nullptr;
}

} // namespace

class TestLongListInTheWindow : public QObject {
    Q_OBJECT

    LongSongList m_songs;
    QmlTestView* m_view = nullptr;
    QQuickItem* m_list = nullptr;

    double contentY() const { return m_list->property("contentY").toDouble(); }
    double bottom() const
    {
        return m_list->property("originY").toDouble() + m_list->property("contentHeight").toDouble() - m_list->height();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        m_view->pressKey(key, modifiers);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_songs.open(kSongs));
        m_view = &m_songs.view();
        m_list = m_songs.list();
    }

    void cleanupTestCase() { m_songs.close(); }

    void aScrollBarShowsWithAHandleToTake()
    {
        QQuickItem* bar = m_view->get(QStringLiteral("songListScrollBar"));
        QVERIFY(bar->isVisible());
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        QVERIFY(handle);
        // shown while nothing moves, not only while the pointer is over it
        QVERIFY(handle->opacity() > 0.5);
        QVERIFY2(handle->height() >= 32, qPrintable(QString::number(handle->height())));
    }

    void theKeysMoveTheView()
    {
        // the list has the keys from the moment its page opens
        QQuickItem* focused = m_view->view().activeFocusItem();
        QVERIFY2(m_list->hasActiveFocus(), focused ? qPrintable(focused->objectName() + QLatin1Char(' ') + focused->metaObject()->className()) : "none");
        press(Qt::Key_Home);
        QCOMPARE(contentY(), m_list->property("originY").toDouble());

        // the rows in view, below the pinned play bar
        const int rows = int((m_list->height() - 64) / kRow);
        const double before = contentY();
        press(Qt::Key_PageDown);
        QCOMPARE(contentY() - before, (rows - 1) * kRow);
        press(Qt::Key_Down);
        QCOMPARE(contentY() - before, rows * kRow);
        press(Qt::Key_Up);
        press(Qt::Key_PageUp);
        QCOMPARE(contentY(), before);
        // Ctrl+Down is the volume's: the list stays
        press(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(contentY(), before);

        press(Qt::Key_End);
        QVERIFY2(waitUntil([&] { return m_view->find(QStringLiteral("songRow_%1").arg(kSongs - 1), true) != nullptr; }, 30000),
                 qPrintable(QString::number(contentY()) + QLatin1Char('/') + QString::number(bottom())));
        QCOMPARE(contentY(), bottom());
        press(Qt::Key_Home);
        QVERIFY(waitUntil([&] { return m_view->find(QStringLiteral("songRow_0"), true) != nullptr; }, 30000));
    }

    // A notch moves the desktop's wheel scroll lines in rows (at most a page), as other lists on
    // the desktop do, so many notches go far down a long list.
    void wheelNotchesMoveTheDesktopsLines()
    {
        press(Qt::Key_Home);
        QTRY_VERIFY(m_view->find(QStringLiteral("songRow_0"), true));
        const int rows = int((m_list->height() - 64) / kRow);
        const int lines = std::clamp(QGuiApplication::styleHints()->wheelScrollLines(), 1, std::max(1, rows - 1));
        QVERIFY2(lines >= 3 || rows <= 3, qPrintable(QString::number(lines)));
        const QPointF at = QmlTestView::sceneRect(m_list).center();
        auto turn = [&](int notches) {
            for (int i = 0; i < notches; ++i) {
                QWheelEvent notch(at, m_view->view().mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(&m_view->view(), &notch);
            }
            QCoreApplication::processEvents();
        };
        const double before = contentY();
        turn(1);
        QCOMPARE(contentY() - before, lines * kRow);
        turn(149);
        QCOMPARE(contentY() - before, 150 * lines * kRow);
        QVERIFY2(firstRowInView(m_list) >= 150 * lines - 5, qPrintable(QString::number(firstRowInView(m_list))));
        press(Qt::Key_Home);
    }

    // Near the top, where the play bar is pinned over the rows, the scroll bar's handle stays in
    // sight: never drawn under the bar.
    void theHandleIsNeverUnderThePlayBar()
    {
        QQuickItem* bar = m_view->get(QStringLiteral("songListScrollBar"));
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        QQuickItem* playBar = m_view->get(QStringLiteral("playBar"));
        for (double offset : {0.0, 100.0, 152.0, 300.0, 3 * kRow * 10}) {
            m_list->setProperty("contentY", m_list->property("originY").toDouble() + offset);
            QCoreApplication::processEvents();
            QTRY_VERIFY(handle->opacity() > 0.5);
            const QRectF handleRect = QmlTestView::sceneRect(handle);
            const QRectF barRect = QmlTestView::sceneRect(playBar);
            const QString where = QStringLiteral("offset %1: handle %2..%3, play bar %4..%5")
                                      .arg(offset).arg(handleRect.top()).arg(handleRect.bottom())
                                      .arg(barRect.top()).arg(barRect.bottom());
            // what is drawn on top at the handle's top and middle is the scroll bar
            for (const QPointF at : {handleRect.center(), QPointF(handleRect.center().x(), handleRect.top() + 2)}) {
                QQuickItem* top = topmostDrawnAt(m_view->view().contentItem(), at);
                bool ofTheBar = false;
                for (QQuickItem* item = top; item; item = item->parentItem())
                    ofTheBar = ofTheBar || item == bar;
                QVERIFY2(ofTheBar, qPrintable(where + QStringLiteral(", drawn there: ")
                                              + (top ? top->metaObject()->className() + QStringLiteral(" ") + top->objectName()
                                                     : QStringLiteral("nothing"))));
            }
        }
        press(Qt::Key_Home);
    }

    // Deep in the list every row shows its own number, at the number's full size.
    void rowsShowTheirOwnNumbers()
    {
        const int row = 67600;
        QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
        QVERIFY(waitUntil([&] { return m_view->find(QStringLiteral("songRow_%1").arg(row + 2), true) != nullptr; }, 30000));
        for (int i = row; i < row + 3; ++i) {
            QQuickItem* number = m_view->find(QStringLiteral("songRow_%1").arg(i), true);
            QVERIFY(number);
            number = number->findChild<QQuickItem*>(QStringLiteral("songTileIndex"));
            QVERIFY(number);
            QCOMPARE(number->property("text").toString(), QString::number(i + 1));
            // not shrunk to fit a column too narrow for it
            const int shown = number->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
            QVERIFY2(shown == 14, qPrintable(QString::number(shown)));
        }
        press(Qt::Key_Home);
        QVERIFY(waitUntil([&] { return m_view->find(QStringLiteral("songRow_0"), true) != nullptr; }, 30000));
    }

    // Rows dropped far from the view and read again when it comes back are built as song rows
    // once their look has come, not before it (a QML warning for every row of every such page).
    void rowsReadAgainAreBuiltWithoutWarnings()
    {
        QStringList warnings;
        const auto connection = QObject::connect(m_view->view().engine(), &QQmlEngine::warnings, m_list,
                                                 [&](const QList<QQmlError>& errors) {
                                                     for (const QQmlError& error : errors)
                                                         warnings << error.toString();
                                                 });
        // a quarter down: rows no view has reached yet, read by their page
        const int row = kSongs / 4 + 7;
        QMetaObject::invokeMethod(m_list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
        QVERIFY(waitUntil([&] { return m_view->find(QStringLiteral("songRow_%1").arg(row + 1), true) != nullptr; }, 30000));
        press(Qt::Key_Home);
        QVERIFY(waitUntil([&] { return m_view->find(QStringLiteral("songRow_0"), true) != nullptr; }, 30000));
        QObject::disconnect(connection);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.mid(0, 3).join(QLatin1Char('\n'))));
    }

    // The handle dragged to the middle of its track shows the rows of the middle of the list.
    void theHandleDragsToAnyRow()
    {
        QQuickItem* bar = m_view->get(QStringLiteral("songListScrollBar"));
        auto* handle = bar->property("contentItem").value<QQuickItem*>();
        const QRectF track = QmlTestView::sceneRect(bar);
        const QPointF from = QmlTestView::sceneRect(handle).center();
        const QPointF to(from.x(), track.top() + track.height() / 2);
        m_view->drag(from, to, 10, 10);
        QVERIFY(waitUntil([&] {
            const int first = firstRowInView(m_list);
            return first > kSongs * 0.4 && first < kSongs * 0.6;
        }, 30000));
        // read by their page: the rows there show as songs
        QVERIFY(waitUntil([&] {
            return m_view->find(QStringLiteral("songRow_%1").arg(firstRowInView(m_list) + 1), true) != nullptr;
        }, 30000));
    }
};

QTEST_MAIN(TestLongListInTheWindow)
#include "tst_long_list_in_the_window.moc"
