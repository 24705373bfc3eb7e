// Scrolling a grid of 500 cover cards from top to bottom on the offscreen platform: the time of
// every frame (from one frame's swap to the next, a new frame asked for at once). Each card shows
// its cover through CoverImage from a picture address whose file the benchmark has put in the
// image cache of a temporary profile first, so every cover is served from the cache.
//   bench_cover_grid [--runs N] [--cards N] [--step PX] [--snapshot OUT.png]
#include "kit/command_line.h"
#include "kit/frame_runs.h"
#include "kit/scroll_options.h"

#include "base/app_paths.h"
#include "base/md5_hex.h"
#include "support/qml_test_view.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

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

} // namespace

constexpr const char* kUsage =
    "usage: bench_cover_grid [--runs N] [--step PX] [--cards N] [--snapshot OUT.png]\n"
    "  Scrolls a grid of N cover cards (500), covers served from the image cache, top to bottom and\n"
    "  prints the frame times.\n"
    VELORIN_SCROLL_USAGE
    "  --snapshot OUT.png  saves the grid's first screenful\n";

int main(int argc, char** argv)
{
    velorin::bench::ScrollOptions scroll(40);
    int cards = 500;
    QString snapshot;
    velorin::bench::CommandLine commandLine(kUsage);
    scroll.addTo(commandLine);
    commandLine.option("cards", &cards);
    commandLine.option("snapshot", &snapshot);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    velorin::bench::useFramePlatform();
    QGuiApplication app(argc, argv);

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

    if (!snapshot.isEmpty()) {
        QEventLoop settle;
        QTimer::singleShot(800, &settle, &QEventLoop::quit);
        settle.exec();
        view.savePng(snapshot);
    }

    velorin::bench::FrameRuns figures;
    // the first screenful loads before each scroll
    if (!figures.measure(view.view(), view.find(QStringLiteral("grid")), scroll.runs,
                         {.step = scroll.step, .settleMs = 500, .timeoutMs = 120000}))
        return 1;
    const bool pass = figures.report();
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
