/*
 * Runs the test program twice over: the outer process brings up a display and a window manager,
 * starts itself again there and passes on its exit code. The other functions are for that inner
 * run, where they find windows, click and take pictures as a person would. Their xdotool calls
 * inherit the process environment, which names the display to act on.
 */
#include "support/plain_desktop.h"

#include "support/xvfb_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

#include <cstdio>

namespace velorin::test {

int runOnPlainDesktop(int argc, char** argv, const char* flag, const std::function<std::unique_ptr<QObject>()>& companion)
{
    // A core application is enough, since the outer process shows no window.
    QCoreApplication app(argc, argv);
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (tools/setup-deps)\n", tool);
            return 1;
        }
    }
    XvfbDisplay display;
    const QString error = display.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QProcessEnvironment env = display.programEnvironment();
    // The flag is how the inner run knows itself: the caller must test for it before calling this,
    // or each run would start another.
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.setStandardOutputFile(QProcess::nullDevice());
    wm.start(QStringLiteral("openbox"), {});
    if (!wm.waitForStarted(10000))
        return 1;
    // Made before the test starts and destroyed only on return, so it is there for the whole inner
    // run.
    const std::unique_ptr<QObject> beside = companion ? companion() : nullptr;
    QProcess test;
    test.setProcessEnvironment(env);
    test.setProcessChannelMode(QProcess::ForwardedChannels);
    // The 0 only ends the event loop; the answer is taken from the process below.
    QObject::connect(&test, &QProcess::finished, &app, [] { QCoreApplication::exit(0); });
    // finished() is not sent for a program that never started, so without this the loop would turn
    // forever.
    QObject::connect(&test, &QProcess::errorOccurred, &app, [](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            QCoreApplication::exit(0);
    });
    test.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
    // the run's own limit is the test folder's timeout
    QCoreApplication::exec();
    wm.terminate();
    wm.waitForFinished(5000);
    // A crashed run has no exit code of its own to pass on and counts as 1.
    return test.state() == QProcess::NotRunning && test.exitStatus() == QProcess::NormalExit ? test.exitCode() : 1;
}

QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString windowNamed(const QString& title)
{
    // xdotool reads the name as a regular expression. The anchors keep longer titles out, but
    // special characters in `title` keep their pattern meaning. Of several matches the first line
    // is taken.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^") + title + QStringLiteral("$")})
        .section(u'\n', 0, 0);
}

QRect windowRect(const QString& window)
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    // A line such as WIDTH=800 becomes the entry WIDTH with 800. Missing keys read as 0, so a
    // failed call gives an empty rectangle.
    for (const QString& line : shell.split(u'\n'))
        values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

void clickAt(QPoint at)
{
    // A second click at the same place within the double-click time is a double click, which a
    // button does not take as a click: a person clicking twice leaves that time between.
    static QElapsedTimer sinceLast;
    static QPoint lastAt;
    // With an interval of 400 ms `apart` is 500, so a click 120 ms after the last one and 5 pixels
    // from it waits 380 ms more.
    const qint64 apart = qint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 100;
    if (sinceLast.isValid() && (at - lastAt).manhattanLength() < 20 && sinceLast.elapsed() < apart)
        QTest::qWait(int(apart - sinceLast.elapsed()));
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // Timed from the end of the xdotool call, by which time the click has been sent.
    sinceLast.start();
    lastAt = at;
}

void clickOn(const QQuickItem* item)
{
    if (item)
        clickAt(item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

bool saveScreen(WindowDriver& driver, const QString& path)
{
    driver.waitForFrame();
    // A frame drawn by the window still has to reach the X screen, which is what grabWindow(0)
    // reads.
    QTest::qWait(300);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

} // namespace velorin::test
