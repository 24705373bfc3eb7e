// Scrolling a grid of 500 cover cards from top to bottom on the offscreen platform: the time of
// every frame (from one frame's swap to the next, a new frame asked for at once), with covers
// read from a folder of small PNGs the benchmark writes first.
//   bench_cover_grid [--runs N] [--cards N] [--step PX] [--snapshot OUT.png]
#include "support/qml_test_view.h"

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

// 64 distinct 300 × 300 pictures, as the image cache holds them.
QStringList writeCovers(const QString& folder)
{
    QStringList files;
    for (int i = 0; i < 64; ++i) {
        QImage image(300, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 300, 300);
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 180, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 90));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawEllipse(QPoint(150, 150), 60 + i, 60 + i);
        painter.end();
        const QString file = QDir(folder).filePath(QStringLiteral("cover-%1.png").arg(i));
        image.save(file);
        files << QUrl::fromLocalFile(file).toString();
    }
    return files;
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

    QTemporaryDir folder;
    const QStringList covers = writeCovers(folder.path());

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
            coverKey: covers[index % covers.length]
            coverDelegate: Component {
                Image {
                    source: covers[index % covers.length]
                    sourceSize: Qt.size(160, 160)
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                }
            }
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
