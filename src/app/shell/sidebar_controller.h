#pragma once

#include "app/router/route_changed_event.h"
#include "base/event_bus.h"
#include "database/song_list_row.h"
#include "server/sync/sync_events.h"
#include "settings/server_enums.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class AppRouter;
class NetworkState;
class PlaylistsModel;
class ServerConfig;
class ServerSetupModel;
struct PlayerSettings;

// The rules of the main window's sidebar and title bar: which entry the current route selects,
// what each entry and button does, which buttons are enabled, and the texts they show.
class SidebarController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool selectionVisible READ selectionVisible NOTIFY changed)
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY changed)
    Q_PROPERTY(bool themeEnabled READ themeEnabled NOTIFY changed)
    Q_PROPERTY(bool settingsEnabled READ settingsEnabled NOTIFY changed)
    Q_PROPERTY(QString statusTooltip READ statusTooltip NOTIFY changed)
    Q_PROPERTY(bool networkOffline READ networkOffline NOTIFY changed)
    Q_PROPERTY(bool serverUnreachable READ serverUnreachable NOTIFY changed)
    Q_PROPERTY(bool libraryCopyUnfinished READ libraryCopyUnfinished NOTIFY changed)
    Q_PROPERTY(QVariantList playlistMenu READ playlistMenu NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    // What the sidebar asks of the rest of the program; empty hooks do nothing.
    struct Hooks {
        std::function<std::shared_ptr<ServerConfig>()> currentServer;   // default: the configuration's current server
        std::function<PlayerSettings&()> playerSettings;                // default: the global player settings
        std::function<QDateTime()> now;                                 // default: the clock
        std::function<void()> reconnect;            // forced connection check, then the server status
        std::function<void()> createPlaylist;
        std::function<void()> importPlaylist;       // an m3u file into a new playlist
        std::function<void(const QString& syncId)> syncPlaylists;
        std::function<void()> showUpdateDialog;
    };

    SidebarController(AppRouter& router, ServerSetupModel& setup, PlaylistsModel& playlists, NetworkState& network,
                      EventBus& bus, Hooks hooks = {}, QObject* parent = nullptr);

    const Hooks& hooks() const { return m_hooks; }

    // Sidebar rows: headers (position -1) and entries, each {position, key, title, header, expander}.
    // They change (and the pane builds its rows again) only when a row does: a row rebuilt under
    // a press would lose its click.
    QVariantList entries() const;
    // The visible playlists: all of them, or only the current user's unless all are shown.
    QList<SongListRow> visiblePlaylists() const;
    // The entry of the current route; -1 when the route has none.
    int selectedSidebarIndex() const;
    // What the pane marks (0 for -1) and whether the mark is drawn.
    int selectedIndex() const { return std::max(0, selectedSidebarIndex()); }
    bool selectionVisible() const { return selectedSidebarIndex() >= 0; }

    // Whether a current server exists; without one the server chooser opens and this answers false.
    Q_INVOKABLE bool requireServer();

    // An entry or a playlist row was clicked (position as in entries()).
    Q_INVOKABLE void activate(int position);
    Q_INVOKABLE void openLibrarySettings();
    // The playlist menu button: its entries, each {key, title} ("" for the separator).
    QVariantList playlistMenu() const;
    Q_INVOKABLE bool openPlaylistMenu();
    Q_INVOKABLE void choosePlaylistMenu(const QString& key);

    void setShellReady(bool ready);
    bool backEnabled() const;
    bool themeEnabled() const;
    bool settingsEnabled() const;
    Q_INVOKABLE void back();
    Q_INVOKABLE void reconnect();
    // The offline badge: the settings where offline mode is on, else a forced reconnect.
    Q_INVOKABLE void openOffline();
    Q_INVOKABLE void openUpdate();
    Q_INVOKABLE void openTheme();
    Q_INVOKABLE void openSettings();

    // "Offline Mode, Scanning" and the like.
    QString statusTooltip() const;
    // The network is not usable (no connection, no server answering, or offline mode): the
    // title bar says so.
    bool networkOffline() const;
    // The network is usable but the current server did not answer its last check: the title
    // bar's badge says the server cannot be reached (and a click looks again).
    bool serverUnreachable() const;
    // The current server answers, but its last synchronisation left the copy short: cut off by
    // the server's silence or by another failure (the badge says the copy will be finished, and
    // a click looks again now), or with items it could not read (the badge says part of the
    // library could not be read).
    bool libraryCopyUnfinished() const;
    // The fixed texts of the title bar and pane in the current language.
    QVariantMap texts() const;

    const std::optional<RouteSettings>& currentRoute() const { return m_currentRoute; }

signals:
    void changed();
    void entriesChanged();

private:
    void onRouteChanged(const RouteChangedEvent& event);
    QVariantList makeEntries() const;
    void updateEntries();
    void pushSongs(const QString& type, const QString& title, const QString& subTitle = {}, const QString& id = {},
                   bool smart = false);
    void activatePlaylist(int position);
    // The click on `position` would open the list already shown.
    bool showsEntryList(int position) const;
    std::shared_ptr<ServerConfig> server() const;
    PlayerSettings& playerSettings() const;
    bool allPlaylistsShown() const;
    std::optional<QString> routeName() const;
    // The current section's songs in the mirror, for a server that tells no count.
    QCoro::Task<> refreshMirrorSongs();

    AppRouter& m_router;
    ServerSetupModel& m_setup;
    PlaylistsModel& m_playlists;
    NetworkState& m_network;
    Hooks m_hooks;
    bool m_shellReady = false;
    std::optional<RouteSettings> m_currentRoute;
    mutable std::optional<QVariantList> m_entries;
    qint64 m_mirrorSongs = 0;
    Subscription m_routes;
    Subscription m_tasks;
    Subscription m_servers;
    Subscription m_syncEnded;
    // The end of the current server's last synchronisation where it left the copy short; none
    // when it did not, or for another server's.
    std::optional<LibrarySyncEndedEvent> currentShortfall() const;
    // The end of the last synchronisation that left the copy short; none once one did not.
    std::optional<LibrarySyncEndedEvent> m_shortfall;
};

} // namespace velorin
