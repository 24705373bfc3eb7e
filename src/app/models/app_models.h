#pragma once

#include "app/models/app_context_model.h"
#include "app/models/current_song_model.h"
#include "app/models/layout_model.h"
#include "app/models/playing_state_model.h"
#include "app/models/playlists_model.h"
#include "app/models/quote_model.h"
#include "app/models/server_setup_model.h"
#include "app/models/song_suggestions.h"
#include "app/models/update_model.h"

#include <QObject>

#include <memory>

namespace velorin {

class PlayerService;

// The models every page of the main window shares, each made at its first look-up and
// released with the shell.
class AppModels : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* appContext READ appContextObject CONSTANT)
    Q_PROPERTY(QObject* currentSong READ currentSongObject CONSTANT)
    Q_PROPERTY(QObject* serverSetup READ serverSetupObject CONSTANT)
    Q_PROPERTY(QObject* layout READ layoutObject CONSTANT)
    Q_PROPERTY(QObject* quote READ quoteObject CONSTANT)
    Q_PROPERTY(QObject* update READ updateObject CONSTANT)
    Q_PROPERTY(QObject* playingState READ playingStateObject CONSTANT)
    Q_PROPERTY(QObject* home READ home CONSTANT)
public:
    // The home model lives with the home pages, a layer above these models: the pages' layer
    // hands in how to make it and how to empty it.
    struct HomeSlot {
        std::unique_ptr<QObject> model;
        std::function<void()> clear;
    };
    using MakeHome = std::function<HomeSlot()>;
    // The maker programSources() uses; the program installs it before the shell is made.
    static void setProgramHomeMaker(MakeHome make);

    // Where the models read from; the defaults are the program's own services.
    struct Sources {
        PlayerService* player = nullptr;
        EventBus* bus = nullptr;
        std::function<bool()> hasServers;
        std::function<std::optional<QStringList>()> quoteCategories;
        QuoteModel::FetchQuote fetchQuote;
        SongSuggestions::Load loadSuggestions;
        PlaylistsModel::Reload reloadPlaylists;
        MakeHome makeHome;
        QString buildNumber;
    };
    static Sources programSources();

    explicit AppModels(Sources sources, QObject* parent = nullptr);
    ~AppModels() override;

    AppContextModel& appContext();
    CurrentSongModel& currentSong();
    ServerSetupModel& serverSetup();
    LayoutModel& layout();
    QuoteModel& quote();
    UpdateModel& update();
    SongSuggestions& songSuggestions();
    PlaylistsModel& playlists();
    PlayingStateModel& playingState();
    // Null when no maker was handed in.
    QObject* home();
    // Empties the home model, when it has been made.
    void clearHome();

    // Whether the model of that type has been looked up yet.
    template <class Model>
    bool created() const;

private:
    QObject* appContextObject() { return &appContext(); }
    QObject* currentSongObject() { return &currentSong(); }
    QObject* serverSetupObject() { return &serverSetup(); }
    QObject* layoutObject() { return &layout(); }
    QObject* quoteObject() { return &quote(); }
    QObject* updateObject() { return &update(); }
    QObject* playingStateObject() { return &playingState(); }

    Sources m_sources;
    std::unique_ptr<AppContextModel> m_appContext;
    std::unique_ptr<CurrentSongModel> m_currentSong;
    std::unique_ptr<ServerSetupModel> m_serverSetup;
    std::unique_ptr<LayoutModel> m_layout;
    std::unique_ptr<QuoteModel> m_quote;
    std::unique_ptr<UpdateModel> m_update;
    std::unique_ptr<SongSuggestions> m_songSuggestions;
    std::unique_ptr<PlaylistsModel> m_playlists;
    std::unique_ptr<PlayingStateModel> m_playingState;
    HomeSlot m_home;
};

template <class Model>
bool AppModels::created() const
{
    if constexpr (std::is_same_v<Model, AppContextModel>) return bool(m_appContext);
    else if constexpr (std::is_same_v<Model, CurrentSongModel>) return bool(m_currentSong);
    else if constexpr (std::is_same_v<Model, ServerSetupModel>) return bool(m_serverSetup);
    else if constexpr (std::is_same_v<Model, LayoutModel>) return bool(m_layout);
    else if constexpr (std::is_same_v<Model, QuoteModel>) return bool(m_quote);
    else if constexpr (std::is_same_v<Model, UpdateModel>) return bool(m_update);
    else if constexpr (std::is_same_v<Model, SongSuggestions>) return bool(m_songSuggestions);
    else if constexpr (std::is_same_v<Model, PlaylistsModel>) return bool(m_playlists);
    else return bool(m_playingState);
}

} // namespace velorin
