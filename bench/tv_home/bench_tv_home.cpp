// Remote-control keys on a TV home of 10 rows of 50 cover cards at 1920 x 1080 on the offscreen
// platform: the time from a key press to the swap of the frame that shows the moved focus, and
// the frames while an arrow key is held (auto-repeat) and the row scrolls under the focus.
// The rows are the TV home's own row scopes, cards and focus tracking; covers have no server
// and show the app's mark.
//   bench_tv_home [--presses N] [--repeats N]
//   bench_tv_home --tv-profile DIR   turns the TV layout on in the profile under DIR (such as one
//                                    bench_albums_grid --profile wrote) and exits
#include "kit/command_line.h"
#include "kit/figures.h"
#include "kit/frame_timing.h"

#include "components/tv/tv_focus_tracking.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/qml_test_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTimer>

#include <cstdio>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// The scene as QML text, compiled at run time. edgeMove finds the row that holds the focus and
// hands it to the neighbour above or below; at the first or last row it still returns true, though
// the focus stays. A row that is entered scrolls into view, then passes the focus to the card that
// tracking gives back for it. Cards write their index to the list's currentIndex when focused,
// which keeps the current item and the focused card the same. main() reaches the rows through
// rowAt().
const char* kScene = R"(
Rectangle {
    id: root
    color: "#101010"
    readonly property var rows: rowRepeater
    property alias tracking: tracking
    function rowAt(i) { return rowRepeater.itemAt(i) }

    TvFocusTracking {
        id: tracking
        pageScope: page
        edgeMove: function(key) {
            let at = -1
            for (let i = 0; i < rowRepeater.count; ++i) if (rowRepeater.itemAt(i) === tracking.focusedScope()) at = i
            if (at < 0) return false
            const next = key === Qt.Key_Down ? at + 1 : key === Qt.Key_Up ? at - 1 : -1
            if (next >= 0 && next < rowRepeater.count) rowRepeater.itemAt(next).forceActiveFocus()
            return true
        }
    }
    FocusScope {
        id: page
        anchors.fill: parent
        focus: true
        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.height
            Column {
                id: column
                width: scroller.width
                spacing: 16
                Item { width: 1; height: 84 }
                Repeater {
                    id: rowRepeater
                    model: 10
                    delegate: TvHomeRow {
                        id: row
                        required property int index
                        rowIndex: index
                        header: "Row " + index
                        cards: Array.from({ length: 50 }, (_, i) => ({ title: "Album " + index + "-" + i,
                                                                     subtitle: "Artist " + i, cover: ({}) }))
                        Component.onCompleted: tracking.addSectionScope(row)
                        onEntered: {
                            TvScroll.showWhole(row, 200)
                            const target = tracking.restoreTarget(row)
                            if (target) { TvScroll.showWhole(target, 200); target.forceActiveFocus() }
                        }
                        delegate: TvCoverCard {
                            required property int index
                            required property var modelData
                            readonly property int tvIndex: index
                            focus: ListView.isCurrentItem
                            title: modelData.title
                            subtitle: modelData.subtitle
                            cover: modelData.cover
                            onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
                        }
                    }
                }
            }
        }
    }
}
)";

// sendEvent delivers before it returns, so the event can live on the stack and the key's handlers
// have run by the time the caller goes on. It is sent to the window, which passes it to the item
// with the focus.
void send(QQuickWindow& window, QEvent::Type type, Qt::Key key, bool repeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(&window, &event);
}

// Runs `act` and waits for the frame it asked for; the ms from `act` to that frame's swap, or -1.
double timeToFrame(QQuickWindow& window, const std::function<void()>& act)
{
    QEventLoop shown;
    QElapsedTimer clock;
    double ms = -1;
    // The loop is the connection's context, so a swap signalled from a render thread is queued to
    // this thread and `ms` is written here alone.
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &shown, [&] {
        ms = double(clock.nsecsElapsed()) / 1e6;
        shown.quit();
    });
    QTimer stalled;
    stalled.setSingleShot(true);
    QObject::connect(&stalled, &QTimer::timeout, &shown, &QEventLoop::quit);
    // Without a swap in five seconds the loop ends with `ms` still at -1, which callers take as a
    // failure.
    stalled.start(5000);
    clock.start();
    act();
    // Asks for a frame even if the key changed nothing on screen, such as Down on the last row;
    // otherwise such a press would run into the timeout.
    window.update();
    // If the swap came during `act`, quit() was called before the loop ran and has no effect on a
    // later exec(), so waiting now would miss it.
    if (ms < 0)
        shown.exec();
    QObject::disconnect(connection);
    return ms;
}

// Writes the setting into a profile made of the folders data, config and cache under `dir`. The
// variables and the application's names come before the store is opened, because Qt's standard
// paths are built from them.
void turnOnTvLayout(const QString& dir)
{
    for (const auto& [name, sub] : {std::pair("XDG_DATA_HOME", "data"), std::pair("XDG_CONFIG_HOME", "config"),
                                    std::pair("XDG_CACHE_HOME", "cache")}) {
        QDir(dir).mkpath(QString::fromLatin1(sub));
        qputenv(name, QDir(dir).filePath(QString::fromLatin1(sub)).toUtf8());
    }
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    PreferenceStore::instance().open();
    GlobalSettings::instance().personalization.tvMode = true;
    GlobalSettings::instance().savePersonalization();
    PreferenceStore::instance().close();
}

// Runs the event loop for `ms` rather than sleeping, so that scrolling, focus changes and frames
// still under way can go on.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_tv_home [--presses N] [--repeats N] [--tv-profile DIR]\n"
    "  The TV home page's key response at 1920 x 1080: single presses and a held key's repeats.\n"
    "  --presses N        single key presses to time (200)\n"
    "  --repeats N        auto-repeated presses of a held key (49)\n"
    "  --tv-profile DIR   turns the TV layout on in a profile and exits\n";

int main(int argc, char** argv)
{
    int presses = 200;
    int repeats = 49;
    QString tvProfile;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("presses", &presses);
    commandLine.option("repeats", &repeats);
    commandLine.option("tv-profile", &tvProfile);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // Must come before the application object, since Qt picks its platform plugin when that is
    // constructed.
    bench::useFramePlatform();
    QGuiApplication app(argc, argv);
    if (!tvProfile.isEmpty()) {
        turnOnTvLayout(tvProfile);
        std::printf("TV layout on in %s\n", qPrintable(tvProfile));
        return 0;
    }

    QmlTestView view({1920, 1080});
    if (!view.load(QString::fromLatin1(kScene)))
        return 1;
    QQuickWindow& window = view.view();
    QQuickItem* root = view.root();
    QVariant found;
    // rowAt is a function of the QML root, unknown to C++ at compile time, so it is called by name
    // with its argument and result as QVariant. A result that is no item becomes null in the cast
    // below.
    QMetaObject::invokeMethod(root, "rowAt", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, 0));
    auto* first = found.value<QQuickItem*>();
    if (!first)
        return 1;
    first->forceActiveFocus();
    settle(300);

    // single presses: right along a row, down and up between rows
    QList<double> pressMs;
    // Six presses go net one row down: from row 0 the focus visits rows 1 and 2 and ends on row 1.
    // By edgeMove's rule, the walk then swings between rows 8 and 9 after eight rounds, and the
    // second Down of a round finds no row below.
    const Qt::Key pattern[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up};
    for (int i = 0; i < presses; ++i) {
        const Qt::Key key = pattern[i % 6];
        // Press and release both fall inside the timed action, but the clock runs on to the swap,
        // so the figure covers handling, layout and drawing.
        const double ms = timeToFrame(window, [&] {
            send(window, QEvent::KeyPress, key, false);
            send(window, QEvent::KeyRelease, key, false);
        });
        if (ms < 0) {
            std::fprintf(stderr, "no frame after press %d\n", i);
            return 1;
        }
        pressMs << ms;
        // Lets leftover events run outside the timing, so that they don't count towards the next
        // press.
        settle(5);
    }

    // a held Right: one press, then auto-repeats, each timed to its frame
    QMetaObject::invokeMethod(root, "rowAt", Q_RETURN_ARG(QVariant, found), Q_ARG(QVariant, 9));
    first = found.value<QQuickItem*>();
    if (!first)
        return 1;
    first->forceActiveFocus();
    settle(300);
    QList<double> heldMs;
    // This opening press is not timed; with the default 49 repeats it makes 50 presses of Right,
    // as many as the row has cards.
    send(window, QEvent::KeyPress, Qt::Key_Right, false);
    for (int i = 0; i < repeats; ++i) {
        // Qt reports a held key as pairs of release and press, both flagged as auto-repeat, and
        // the pair is sent that way here. There is no settle() between repeats, so each one starts
        // right after the previous frame, while the row may still be scrolling.
        const double ms = timeToFrame(window, [&] {
            send(window, QEvent::KeyRelease, Qt::Key_Right, true);
            send(window, QEvent::KeyPress, Qt::Key_Right, true);
        });
        if (ms < 0)
            return 1;
        heldMs << ms;
    }
    send(window, QEvent::KeyRelease, Qt::Key_Right, false);
    // Printed with the result to show how far the held key got: the last card of this row is
    // titled "Album 9-49". Empty if nothing has the focus.
    const QString focused = window.activeFocusItem() ? window.activeFocusItem()->property("title").toString() : QString();

    const double pressMedian = bench::percentile(pressMs, 0.5);
    const double pressWorst = bench::percentile(pressMs, 1.0);
    const double pressP95 = bench::percentile(pressMs, 0.95);
    const double heldAverage = bench::average(heldMs);
    std::printf("key press to frame: median %.2f ms, p95 %.2f ms, worst %.2f ms over %d presses (limit 50 ms)\n",
                pressMedian, pressP95, pressWorst, int(pressMs.size()));
    std::printf("held arrow: %d frames, average %.2f ms, worst %.2f ms (limit 16 ms average); focus at \"%s\"\n",
                int(heldMs.size()), heldAverage, bench::percentile(heldMs, 1.0), qPrintable(focused));
    // One slow press is enough to fail, as the worst is compared and not the median or p95, while
    // the held key is judged by its average. Exit code 2 means a missed limit, 1 a run that could
    // not be measured.
    const bool pass = pressWorst < 50 && heldAverage < 16;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
