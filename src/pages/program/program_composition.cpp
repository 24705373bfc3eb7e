#include "pages/program/program_composition.h"

#include "pages/home/home_model.h"
#include "pages/now_playing/song_panel_openers.h"

namespace velorin {

void composeProgram()
{
    installHomeModel();
    songPanelTypes() = {QStringLiteral("SongDetailPanel"), QStringLiteral("SwitchLyricsDialog")};
}

} // namespace velorin
