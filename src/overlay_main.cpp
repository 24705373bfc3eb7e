#include <QGuiApplication>
#include <QLocale>

namespace velorin {

// The desktop-lyric overlay runs as its own small application, with no logging, settings or
// database. Its only page, the overlay lyric view, is added by the desktop-lyric feature.
int overlayMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velorin Lyric Overlay"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}

} // namespace velorin

int main(int argc, char* argv[])
{
    return velorin::overlayMain(argc, argv);
}
