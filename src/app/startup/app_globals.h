#pragma once

#include <QString>

namespace velorin {

// The main window's size as start-up restores it (the stored frame, or 1000 × 600).
struct WindowFrame {
    double width = 1000.0;
    double height = 600.0;
};

// The process-wide values start-up sets once; only inBackground changes later.
struct AppGlobals {
    QString version;          // application version text
    QString buildNumber;
    bool isTvMode = false;
    bool inBackground = false;
    QString tempFolder;
    QString defaultDownloadFolder;
    QString backgroundFolder;
    WindowFrame windowFrame;
    bool windowFrameRestored = false;
    // Shown by the window when start-up could not get far enough to run normally.
    QString startupErrorText;
    // Shown by the window when the settings could not be read and were set aside.
    QString settingsProblemText;
};

AppGlobals& appGlobals();

} // namespace velorin
