#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

// Plays one song a finder listed, by its row key: without a queue as a queue of its own; with
// one it moves the song right after the current song and plays it there. Nothing happens when
// the song is not in the library.
QCoro::Task<> playFoundSong(QString rowKey);

} // namespace velorin
