#include <QGuiApplication>

// The desktop-lyric overlay runs as its own small application; its window is built
// by the overlay feature and started from here without any other start-up step.
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velorin Lyric Overlay"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
