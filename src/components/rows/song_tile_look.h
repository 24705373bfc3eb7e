#pragma once

#include "database/song_row.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

// The list a song row stands in, and the row's own flags, as the page knows them.
struct SongTileContext {
    QString indexText;        // the row number the page passes (1-based position)
    bool isCurrent = false;   // the player's song, and this list is the queue's source
    bool isPlaying = false;   // isCurrent and the player plays
    bool selecting = false;   // multi-select mode
    bool showStarred = true;  // off on the favourites list
    bool inAlbum = false;
    bool multiDisc = false;   // the album's songs span more than one disc: the rows show their disc
    bool inLocalList = false; // the "local_music" list: no bit rate in the format tag
    bool offlineMode = false;
    bool tvMode = false;
    bool powerSaveMode = true;
};

// What one song row shows. The colours are named by their role, because the accent belongs to
// the theme: QML maps `Tone` to the theme's colours.
class SongTileLook {
    Q_GADGET
    QML_VALUE_TYPE(songTileLook)
public:
    enum Tone { normal, accent, orange, green, grey };
    enum Leading { rowNumber, checkBox, nowPlaying };

    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString formatTag MEMBER formatTag)
    Q_PROPERTY(QString indexText MEMBER indexText)
    Q_PROPERTY(QString discBadge MEMBER discBadge)
    Q_PROPERTY(QString leading READ leadingName)
    Q_PROPERTY(bool animatedEqualiser MEMBER animatedEqualiser)
    Q_PROPERTY(QString stateTone READ stateToneName)
    Q_PROPERTY(QString titleTone READ titleToneName)
    Q_PROPERTY(QString indexTone READ indexToneName)
    Q_PROPERTY(bool starredMark MEMBER starredMark)
    Q_PROPERTY(bool cachedMark MEMBER cachedMark)
    Q_PROPERTY(bool available MEMBER available)
    Q_PROPERTY(bool menuButton MEMBER menuButton)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool current MEMBER current)
    Q_PROPERTY(QString itemId MEMBER itemId)

public:
    // "normal", "accent", "orange", "green", "grey"; "rowNumber", "checkBox", "nowPlaying".
    static QString toneName(Tone tone);
    QString leadingName() const;
    QString stateToneName() const { return toneName(stateTone); }
    QString titleToneName() const { return toneName(titleTone); }
    QString indexToneName() const { return toneName(indexTone); }

    QString title;
    QString subtitle;      // artists joined by "/", " - ", album
    QString formatTag;
    QString indexText;
    QString discBadge;     // empty: no badge
    Leading leading = rowNumber;
    bool animatedEqualiser = false;
    Tone stateTone = accent;   // orange when neither size nor duration is known
    Tone titleTone = normal;
    Tone indexTone = normal;
    bool starredMark = false;
    bool cachedMark = false;
    bool available = true;
    bool menuButton = true;
    bool selected = false;
    bool current = false;
    QString itemId;

    bool operator==(const SongTileLook&) const = default;
};

// The look of a song row. `fileExists` answers whether the song's local audio file is on disk;
// it is asked only in offline mode. `localFileBytes` gives the size of the song's downloaded or
// cached file when the row does not carry it.
SongTileLook describeSongTile(const SongRow& song, const SongTileContext& context, bool selected,
                              const std::function<bool(const SongRow&)>& fileExists,
                              const std::function<std::optional<qint64>(const SongRow&)>& localFileBytes = {});
// The same with the song's cached audio path (of its queue item) and its file looked up on disk.
SongTileLook describeSongTile(const SongRow& song, const SongTileContext& context, bool selected = false);

// The format tag: extension or suffix, bit rate + "K" (not on the local list), cached size;
// "Unknown Duration" when neither size nor duration is known. The bit rate is the library's,
// or the local file's own (its bytes, `localFileBytes` or the cached size, over the duration)
// when that is more than a tenth lower: a download or a cached stream at a lower quality.
QString songFormatTag(const SongRow& song, bool inLocalList, std::optional<qint64> localFileBytes = std::nullopt);
// Artists joined by "/", " - ", album; simply concatenated when either is empty.
QString songArtistAlbumText(const SongRow& song);

// Whether a tap on the row reaches the page's onTap: with double-click-to-play a single tap does
// nothing outside multi-select mode and a double tap does nothing inside it. An unavailable song
// ignores taps; its check box (`onCheckBox`) still works.
bool songTapResponds(bool doubleTap, bool doubleClickToPlay, bool selecting, bool available, bool onCheckBox = false);

} // namespace velorin
