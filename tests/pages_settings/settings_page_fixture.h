#pragma once

#include "support/qml_test_view.h"
#include "support/temp_app_folder.h"

#include <QString>

namespace velorin::test {

// A settings page as a user opens it: a fresh profile (preference store, secret box, default
// settings) in the chosen language, and the page over its real controller below the app layers.
struct SettingsPageFixture {
    explicit SettingsPageFixture(const char* locale = "en", QSize size = {1000, 700});
    ~SettingsPageFixture();

    // Loads "<page> { anchors.fill: parent }".
    bool open(const QString& page);
    // The program's second start on the same profile: the store is closed, the settings forget
    // everything, and they are loaded again from the file.
    void restart();
    // Clicks an item by objectName; fails the test when there is none.
    void click(const QString& name);
    // The text shown by an item.
    QString textOf(const QString& name);
    // Chooses entry `index` of a menu tile: opens it and clicks the entry.
    void choose(const QString& menuTile, int index);

    TempAppFolder folder;
    QString storeFile;
    QmlTestView view;
};

// The message of the newest toast (notification or plain), empty when none came.
QString newestNotification();

} // namespace velorin::test
