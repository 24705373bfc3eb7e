// Renders an SVG picture of the program to a PNG of a fixed size, with Qt's own SVG renderer (the
// one the window draws with), for the places that need a picture of one size: the icon theme.
//   velorin-render-png IN.svg OUT.png WIDTH [HEIGHT]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.size() > 5) {
        std::fputs("usage: velorin-render-png IN.svg OUT.png WIDTH [HEIGHT]\n", stderr);
        return 2;
    }
    bool wideOk = false, highOk = true;
    const int width = args.at(3).toInt(&wideOk);
    const int height = args.size() == 5 ? args.at(4).toInt(&highOk) : width;
    if (!wideOk || !highOk || width <= 0 || height <= 0) {
        std::fputs("velorin-render-png: WIDTH and HEIGHT are positive whole numbers\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "velorin-render-png: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.setAspectRatioMode(Qt::KeepAspectRatio);
    svg.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    if (!out.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "velorin-render-png: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
