#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velorin {

class MusicService;

// A long list goes to a playlist in calls of at most this many songs, whose ids, percent-encoded
// and each with a separator, take at most this many characters: some kinds put every id of a
// call into one URL, and servers refuse request lines much past 8 KB.
inline constexpr int kMaxSongsPerCall = 1000;
inline constexpr int kMaxIdTextPerCall = 6000;

// `ids` cut into such calls, in order; an id longer than the limit goes alone.
QList<QStringList> playlistAdditionCalls(const QStringList& ids);

// Adds `ids` to the playlist in those calls, one after the other, and tells `added` (the ids
// the server took so far) after each. True when every call was taken; stops at the first
// refusal. What the server raises goes to the caller.
QCoro::Task<bool> addSongsInCalls(std::shared_ptr<MusicService> server, QString playlistId, QStringList ids,
                                  std::function<void(qsizetype added)> added = {});

} // namespace velorin
