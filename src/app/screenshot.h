#pragma once

#include <QSize>
#include <QString>

#include <optional>

class QQmlApplicationEngine;

namespace velorin {

// A render of the window to a PNG, asked for through the environment (tools/screenshot sets it):
// VELORIN_SCREENSHOT (the PNG), VELORIN_SCREENSHOT_SIZE ("WxH"), VELORIN_SCREENSHOT_THEME
// ("light" or "dark"), VELORIN_SCREENSHOT_LANG ("en" or "zh"), VELORIN_SCREENSHOT_SCENE (a QML
// file placed over the window's content, e.g. one that opens a dialog), VELORIN_SCREENSHOT_DELAY_MS,
// VELORIN_SCREENSHOT_ROUTE (a location the shell opens first, e.g. "/settings").
struct ScreenshotRequest {
    QString outPath;
    std::optional<QSize> size;
    std::optional<bool> dark;
    QString language;
    QString scenePath;
    QString route;
    int delayMs = 800;
};

std::optional<ScreenshotRequest> screenshotRequestFromEnvironment();

// Before the window loads: the text set and the theme the picture shows.
void prepareScreenshot(const ScreenshotRequest& request);

// Once the window is up: sizes it, adds the scene, renders after the delay and quits.
void scheduleScreenshot(QQmlApplicationEngine& engine, const ScreenshotRequest& request);

} // namespace velorin
