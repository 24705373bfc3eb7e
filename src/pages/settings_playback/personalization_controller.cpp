/*
 * Exposes a handful of personalization settings to QML and decides whether the home-page
 * suggestion may be changed. The values live in GlobalSettings; setters write there and finish
 * with store(), which saves and then makes the page read again. Whether the suggestion is editable
 * depends instead on the current music server, looked up at each read.
 */
#include "personalization_controller.h"

#include "app/flags/app_flags.h"
#include "database/sql_filters.h"
#include "model/app_localizations.h"
#include "pages/settings/settings_texts.h"
#include "server/config/server_config.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"

namespace velorin {

// All three conditions must hold to lock the choice: a server, direct mode, and one of the two
// kinds. So (true, true, "emby") gives false, while (true, false, "emby") and (false, true,
// "emby") give true. The comparison is case-sensitive, so the kind has to arrive in lower case.
bool homeSuggestionEditable(bool hasServer, bool directMode, const QString& kind)
{
    return !(hasServer && directMode && (kind == QLatin1String("subsonic") || kind == QLatin1String("emby")));
}

QVariantMap PersonalizationController::texts()
{
    return settingsTexts({
        {"title", "Personalization", "个性化"},
        {"home", "Home Page", "首页"},
        {"suggestion", "Recently and Frequently Played", "最近播放与最常播放"},
        {"controlBar", "Control Bar", "控制栏"},
        {"alwaysShowTitle", "Always Show Title", "始终显示标题"},
        {"gestures", "Enhanced Gestures", "增强手势"},
        {"play", "Play", "播放"},
        {"autoOpen", "Auto Open Playing Page", "自动打开播放页"},
        {"doubleClick", "Double Click to Play", "双击播放歌曲"},
    });
}

QString PersonalizationController::suggestionText() const
{
    return enumLabel(GlobalSettings::instance().personalization.homeSuggestionType, appLocalizations().isChinese());
}

// Each row carries the enum as an int, the form chooseSuggestion() takes back. Labels are built on
// each call in the language then in use.
QVariantList PersonalizationController::suggestionOptions() const
{
    QVariantList rows;
    for (HomeSuggestionType type : {HomeSuggestionType::song, HomeSuggestionType::album})
        rows << QVariantMap{{QStringLiteral("label"), enumLabel(type, appLocalizations().isChinese())},
                            {QStringLiteral("value"), int(type)},
                            {QStringLiteral("current"), type == GlobalSettings::instance().personalization.homeSuggestionType}};
    return rows;
}

// The shared pointer keeps the server alive while its mode is read; with no server, direct stays
// false and the choice is editable.
bool PersonalizationController::suggestionEditable() const
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    const bool direct = server && server->server().directMode;
    return homeSuggestionEditable(bool(server), direct, currentServerType());
}

bool PersonalizationController::alwaysShowTitle() const { return GlobalSettings::instance().personalization.showTitleInControlBar; }
bool PersonalizationController::autoOpenPlayingPage() const { return GlobalSettings::instance().personalization.autoOpenPlayingPage; }
bool PersonalizationController::doubleClickToPlay() const { return GlobalSettings::instance().personalization.doubleClickToPlay; }
bool PersonalizationController::tvMode() const { return AppFlags::instance().tvMode(); }

// Setters assign their field before calling this, so the save and the re-read after changed() both
// see the new value.
void PersonalizationController::store()
{
    GlobalSettings::instance().savePersonalization();
    emit changed();
}

// QML passes a plain int, so it is checked against the two known values before the cast; any other
// number is ignored and nothing is saved.
void PersonalizationController::chooseSuggestion(int type)
{
    if (type != int(HomeSuggestionType::song) && type != int(HomeSuggestionType::album))
        return;
    GlobalSettings::instance().personalization.homeSuggestionType = HomeSuggestionType(type);
    store();
}

void PersonalizationController::setAlwaysShowTitle(bool on) { GlobalSettings::instance().personalization.showTitleInControlBar = on; store(); }
void PersonalizationController::setAutoOpenPlayingPage(bool on) { GlobalSettings::instance().personalization.autoOpenPlayingPage = on; store(); }
void PersonalizationController::setDoubleClickToPlay(bool on) { GlobalSettings::instance().personalization.doubleClickToPlay = on; store(); }

} // namespace velorin
