#pragma once

#include "pages/lists/song_list_controller.h"

#include <QList>

namespace velorin {

// A list over songs already in hand (a home section, the similar songs): its one page answers
// every read of the queue, shuffled when asked.
SongListController* wholeListController(const QList<SongRow>& songs, const PageInfo& info, PlayMode mode,
                                        QObject* parent);

} // namespace velorin
