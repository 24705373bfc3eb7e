/*
 * Ties the names of the settings pages to the URLs of their QML files. RouteDefinition::build
 * hands out a page by name alone, and the names registered here are the ones the route table uses.
 * A renamed page or a moved file therefore has to be changed in both places.
 */
#include "app/router/settings_pages.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"

namespace velorin {

void registerSettingsPages()
{
    // Takes the path relative to the module's folder; qmlModuleUrl turns it into the URL that is
    // registered.
    auto page = [](const char* name, const char* file) {
        RoutePages::registerPage(QString::fromLatin1(name), qmlModuleUrl(QString::fromLatin1(file)));
    };
    page("SettingsHomePage", "pages/settings/SettingsHomePage.qml");
    page("AudioQualitySettingsPage", "pages/settings_playback/AudioQualitySettingsPage.qml");
    page("AutoDownloadSettingsPage", "pages/settings_playback/AutoDownloadSettingsPage.qml");
    page("LongAudioSettingsPage", "pages/settings_playback/LongAudioSettingsPage.qml");
    page("ReplayGainSettingsPage", "pages/settings_playback/ReplayGainSettingsPage.qml");
    page("GestureSettingsPage", "pages/settings_playback/GestureSettingsPage.qml");
    page("PersonalizationSettingsPage", "pages/settings_playback/PersonalizationSettingsPage.qml");
    page("CustomApiSettingsPage", "pages/settings_content/CustomApiSettingsPage.qml");
    page("CustomContentSettingsPage", "pages/settings_content/CustomContentSettingsPage.qml");
    page("ThemeSettingsPage", "pages/settings_look/ThemeSettingsPage.qml");
    page("LyricStyleSettingsPage", "pages/settings_look/LyricStyleSettingsPage.qml");
    page("CustomBackgroundPage", "pages/settings_look/CustomBackgroundPage.qml");
    page("LyricsSettingsPage", "pages/settings_look/LyricsSettingsPage.qml");
    page("StorageSettingsPage", "pages/storage/StorageSettingsPage.qml");
    page("AboutPage", "pages/settings_about/AboutPage.qml");
    page("HelpPage", "pages/settings_about/HelpPage.qml");
    page("FeedbackPage", "pages/settings_about/FeedbackPage.qml");
    page("ShortcutsHelpPage", "pages/settings_about/ShortcutsHelpPage.qml");
    page("DeveloperPage", "pages/settings_about/DeveloperPage.qml");
    // The log viewer and the HTTP page below sit with the settings files, but their routes,
    // "log_viewer" and "http_info", are not under "settings/".
    page("LogViewerPage", "pages/settings_about/LogViewerPage.qml");
    page("HttpInfoPage", "pages/settings_about/HttpInfoPage.qml");
}

} // namespace velorin
