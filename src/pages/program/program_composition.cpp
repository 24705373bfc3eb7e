/*
 * Plugs page-level parts into the lower layers: it installs the home model, fills the player
 * start-up hooks and sets the song panel type names.
 */
#include "pages/program/program_composition.h"

#include "app/media_session/create_media_session.h"
#include "app/startup/init_players.h"
#include "pages/home/home_model.h"
#include "player/dlna/program_dlna_player.h"
#include "player/tracking/playback_tracker.h"
#include "pages/now_playing/song_panel_openers.h"

namespace velorin {

void composeProgram()
{
    installHomeModel();
    InitPlayersOptions& players = initPlayersOptions();
    players.makeDlnaPlayer = makeProgramDlnaPlayer;
    players.createPlaybackTracker = createPlaybackTracker;
    players.setUpMediaSession = [](PlayerService& player) -> QCoro::Task<> { co_await createMediaSession(player); };
    // Assigned as a whole, so calling this again replaces the names instead of adding them twice.
    songPanelTypes() = {QStringLiteral("SongDetailPanel"), QStringLiteral("SwitchLyricsDialog")};
}

} // namespace velorin
