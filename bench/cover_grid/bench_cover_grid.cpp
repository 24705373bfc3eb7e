// Scrolling a grid of 500 cover cards from top to bottom on the offscreen platform: the time of
// every frame (from one frame's swap to the next, a new frame asked for at once). Each card shows
// its cover through CoverImage from a picture address whose file the benchmark has put in the
// image cache of a temporary profile first, so every cover is served from the cache.
//   bench_cover_grid [--runs N] [--cards N] [--step PX] [--snapshot OUT.png]
#include "base/app_paths.h"
#include "base/md5_hex.h"
#include "support/qml_test_view.h"
#include "support/temp_app_folder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>

using velorin::test::QmlTestView;

namespace {

// 200 distinct 300 × 300 pictures (as many as the cache keeps), stored in the image cache under the addresses the cards ask
// for (named as the cache names them: the MD5 of the key and the picture's ending). No server
// answers those addresses: a cover not found in the cache stays a placeholder.
QStringList fillCoverCache(const QString& cacheFolder)
{
    QDir().mkpath(cacheFolder);
    QStringList addresses;
    for (int i = 0; i < 200; ++i) {
        QImage image(300, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 300, 300);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90 + i % 60));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawEllipse(QPoint(150, 150), 20 + i % 120, 20 + i % 120);
        painter.end();
        const QString address = QStringLiteral("http://127.0.0.1:9/covers/%1.png").arg(i);
        image.save(QDir(cacheFolder).filePath(velorin::md5Hex(address) + QStringLiteral(".png")));
        addresses << address;
    }
    return addresses;
}

struct Run {
    QList<double> framesMs;
};

Run scrollOnce(QmlTestView& view, double step)
{
    QQuickItem* grid = view.find(QStringLiteral("grid"));
    grid->setProperty("contentY", 0.0);
    QQuickWindow& window = view.view();
    // Let the first screenful load.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    Run run;
    QElapsedTimer clock;
    QEventLoop loop;
    bool first = true;
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (!first)
            run.framesMs << clock.nsecsElapsed() / 1e6;
        first = false;
        clock.restart();
        const double y = grid->property("contentY").toDouble();
        if (y >= end) {
            loop.quit();
            return;
        }
        grid->setProperty("contentY", std::min(end, y + step));
        window.update();
    });
    QTimer guard;  // a stalled render loop ends the run instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    window.update();
    loop.exec();
    QObject::disconnect(connection);
    return run;
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5)));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    // The platform waits 5 ms before it delivers an asked-for frame; measure the frames, not that wait.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("scrolls"), QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("cards"), QStringLiteral("cards in the grid"), QStringLiteral("N"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("step"), QStringLiteral("px scrolled a frame"), QStringLiteral("PX"), QStringLiteral("40")});
    parser.addOption({QStringLiteral("snapshot"), QStringLiteral("saves the grid's first screenful"), QStringLiteral("PNG")});
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const int cards = parser.value(QStringLiteral("cards")).toInt();
    const double step = parser.value(QStringLiteral("step")).toDouble();

    const velorin::test::TempAppFolder profile;
    const QStringList covers =
        fillCoverCache(velorin::AppPaths::temporaryFolder() + QStringLiteral("/vl_caches/assets"));

    QmlTestView view({1000, 700});
    const QString qml = QStringLiteral(R"(
Rectangle {
    property var covers: []
    property int cards: 0
    color: AppTheme.background
    GridView {
        objectName: "grid"
        anchors.fill: parent
        anchors.margins: 16
        cellWidth: 176
        cellHeight: 176 + 60
        model: cards
        delegate: CoverCard {
            required property int index
            size: 160
            title: "Album " + (index + 1)
            subtitle: "Artist " + (index % 37)
            cover: ({ source: covers[index % covers.length] })
        }
    }
})");
    if (!view.load(qml, {{QStringLiteral("covers"), covers}, {QStringLiteral("cards"), cards}}))
        return 1;

    if (parser.isSet(QStringLiteral("snapshot"))) {
        QEventLoop settle;
        QTimer::singleShot(800, &settle, &QEventLoop::quit);
        settle.exec();
        view.savePng(parser.value(QStringLiteral("snapshot")));
    }

    QList<double> averages;
    QList<double> maxima;
    QList<double> all;
    for (int i = 0; i < runs; ++i) {
        const Run run = scrollOnce(view, step);
        if (run.framesMs.isEmpty()) {
            std::fprintf(stderr, "run %d: no frames\n", i + 1);
            return 1;
        }
        const double average = std::accumulate(run.framesMs.begin(), run.framesMs.end(), 0.0) / run.framesMs.size();
        const double worst = *std::max_element(run.framesMs.begin(), run.framesMs.end());
        averages << average;
        maxima << worst;
        all << run.framesMs;
        std::printf("run %d: %lld frames, average %.2f ms, median %.2f ms, p99 %.2f ms, max %.2f ms\n", i + 1,
                    qlonglong(run.framesMs.size()), average, percentile(run.framesMs, 0.5),
                    percentile(run.framesMs, 0.99), worst);
    }
    std::printf("frames over all runs: min %.2f ms, median %.2f ms, max %.2f ms\n", percentile(all, 0),
                percentile(all, 0.5), percentile(all, 1));
    std::printf("average frame per run: min %.2f, median %.2f, max %.2f ms (limit 16)\n", percentile(averages, 0),
                percentile(averages, 0.5), percentile(averages, 1));
    std::printf("worst frame per run: min %.2f, median %.2f, max %.2f ms (limit 50)\n", percentile(maxima, 0),
                percentile(maxima, 0.5), percentile(maxima, 1));
    const bool pass = percentile(averages, 0.5) < 16 && percentile(maxima, 0.5) < 50;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
