#include "lyrics/desktop_lyric/overlay_channel.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "overlay/overlay_lyric_window.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QLocale>

#include <cstdio>

namespace velorin {

// The desktop-lyric overlay runs as its own small application, with no logging, settings or
// database. It shows what the main program sends over its channel and quits when that closes.
int overlayMain(int argc, char* argv[])
{
    // A Wayland compositor keeps a client's window neither on top nor where it asks; through
    // XWayland the overlay is an X11 window that stays above and lets clicks through.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velorin Lyric Overlay"));
    QGuiApplication::setQuitOnLastWindowClosed(true);

    const QString channel = qEnvironmentVariable(kOverlayChannelVariable);
    if (channel.isEmpty()) {
        std::fputs("velorin-lyric-overlay is started by velorin\n", stderr);
        return 2;
    }
    OverlayLyricWindow window(QLocale::system().language() == QLocale::Chinese,
                              OverlayKeepClear::fromText(qEnvironmentVariable(kOverlayKeepClearVariable)),
                              OverlayStripPlace(qEnvironmentVariable(kOverlayStripPlaceVariable)));
    window.setTitle(qEnvironmentVariable(kOverlayTitleVariable));

    QLocalSocket socket;
    OverlayMessageReader reader;
    QObject::connect(&socket, &QLocalSocket::readyRead, &window, [&] {
        for (const QByteArray& message : reader.feed(socket.readAll()))
            window.receiveMessage(message);
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &app, &QCoreApplication::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &app, [&app] { app.exit(1); });
    socket.connectToServer(channel);
    return app.exec();
}

} // namespace velorin

int main(int argc, char* argv[])
{
    return velorin::overlayMain(argc, argv);
}
