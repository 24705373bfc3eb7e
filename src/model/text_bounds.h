#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

struct Album;
struct Artist;
struct Playlist;
struct Song;

// The longest a title, a name or a path of a server's record may be here: a few thousand
// characters hold any honest one, and what a server sends beyond that is cut.
inline constexpr qsizetype kMaxFieldChars = 4096;
// The longest one value of a reply may be as it is read (an XML attribute or text): room for a
// long biography or lyrics, and no more of a hostile one is held.
inline constexpr qsizetype kMaxReplyValueChars = 65536;
// The same in the bytes of a document as it comes: a value of kMaxReplyValueChars characters
// in any script fits.
inline constexpr qsizetype kMaxReplyValueBytes = 4 * kMaxReplyValueChars;
// The longest one tag of an XML reply may be with its values cut: a tag of an honest reply is a
// few kilobytes.
inline constexpr qsizetype kMaxXmlTagBytes = qsizetype(1) << 20;

// `text` cut to `limit` characters, never between the halves of a surrogate pair.
QString cutText(QString text, qsizetype limit);

// The record with every title, name and path cut to kMaxFieldChars; each record cut is logged
// once with the fields that were.
void boundRecordTexts(Song& song);
void boundRecordTexts(Album& album);
void boundRecordTexts(Artist& artist);
void boundRecordTexts(Playlist& playlist);

} // namespace velorin
