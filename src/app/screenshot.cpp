/*
 * Renders the main window to a PNG when the environment asks for it, then ends the program. The
 * request is read first, language and theme are set before the window loads, and the picture is
 * taken by a timer once the window exists. Success and failure both end in finish.
 */
#include "app/screenshot.h"

#include "app/theme/app_theme.h"
#include "app/theme/theme_mode.h"
#include "model/app_localizations.h"

#include <QCoreApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace velorin {

namespace {

// The exit code tells a calling script the result: 0 for a saved picture, 2 for a failure.
void finish(bool ok, const QString& path)
{
    std::fprintf(stderr, ok ? "screenshot saved: %s\n" : "screenshot failed: %s\n", qPrintable(path));
    QCoreApplication::exit(ok ? 0 : 2);
}

} // namespace

std::optional<ScreenshotRequest> screenshotRequestFromEnvironment()
{
    ScreenshotRequest request;
    request.outPath = qEnvironmentVariable("VELORIN_SCREENSHOT");
    if (request.outPath.isEmpty())
        return std::nullopt;
    // "1280x720" sets the size; "1280", "0x720" or "axb" leave it unset, and the window keeps its
    // own.
    const QStringList size = qEnvironmentVariable("VELORIN_SCREENSHOT_SIZE").split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        request.size = QSize(size[0].toInt(), size[1].toInt());
    const QString theme = qEnvironmentVariable("VELORIN_SCREENSHOT_THEME");
    // Any other text leaves dark unset, and prepareScreenshot then does not touch the theme.
    if (theme == QLatin1String("dark") || theme == QLatin1String("light"))
        request.dark = theme == QLatin1String("dark");
    request.language = qEnvironmentVariable("VELORIN_SCREENSHOT_LANG");
    request.scenePath = qEnvironmentVariable("VELORIN_SCREENSHOT_SCENE");
    request.route = qEnvironmentVariable("VELORIN_SCREENSHOT_ROUTE");
    // Tested for presence first, because an unset variable would read as 0 and replace the default
    // of 800.
    if (qEnvironmentVariableIsSet("VELORIN_SCREENSHOT_DELAY_MS"))
        request.delayMs = qEnvironmentVariableIntValue("VELORIN_SCREENSHOT_DELAY_MS");
    return request;
}

void prepareScreenshot(const ScreenshotRequest& request)
{
    if (request.language == QLatin1String("zh"))
        setAppLocale(QLocale(QLocale::Chinese));
    else if (request.language == QLatin1String("en"))
        setAppLocale(QLocale(QLocale::English));
    if (request.dark)
        showThemeModeAsChosen(*request.dark ? AppTheme::Mode::dark : AppTheme::Mode::light);
}

void scheduleScreenshot(QQmlApplicationEngine& engine, const ScreenshotRequest& request)
{
    if (engine.rootObjects().isEmpty())
        return finish(false, request.outPath);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return finish(false, request.outPath);
    if (request.size) {
        // A picture may be smaller than the window's minimum (portrait layouts).
        window->setMinimumSize(QSize(1, 1));
        window->resize(*request.size);
    }
    if (!request.scenePath.isEmpty()) {
        QQmlComponent component(&engine, QUrl::fromLocalFile(request.scenePath));
        // Creation is split in two so that the scene already has its parent when completeCreate
        // finishes it and its Component.onCompleted handlers run.
        auto* scene = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
        if (!scene) {
            std::fprintf(stderr, "screenshot scene: %s\n", qPrintable(component.errorString()));
            return finish(false, request.outPath);
        }
        // The first parent owns the object; the second puts it in the window's visual tree,
        // without which it would not be drawn.
        scene->setParent(window->contentItem());
        scene->setParentItem(window->contentItem());
        component.completeCreate();
    }
    const QString path = request.outPath;
    // The path is copied, as the request may be gone when the timer fires. With the window as
    // context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(request.delayMs, window, [window, path] {
        const QImage image = window->grabWindow();
        finish(!image.isNull() && image.save(path, "PNG"), path);
    });
}

} // namespace velorin
