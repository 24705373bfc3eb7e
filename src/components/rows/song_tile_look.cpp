/*
 * Works out what a song row displays and whether a tap on it counts. The short describeSongTile
 * supplies two disk lookups and hands over to the long one, which fills the look from the song and
 * its context, taking the subtitle from songArtistAlbumText and the tag from songFormatTag. The
 * order of steps there matters, because later fields read the availability, state tone and leading
 * kind set before them. QML receives the enums as the strings made by toneName and leadingName.
 */
#include "components/rows/song_tile_look.h"

#include "base/formatters.h"
#include "database/cached_file_path.h"
#include "components/texts/app_texts.h"
#include "player/to_queue_item.h"

#include <QFileInfo>

#include <exception>

namespace velorin {

QString SongTileLook::toneName(Tone tone)
{
    // Without a default label the compiler can warn when a new tone is not handled here; normal
    // falls through to the return below.
    switch (tone) {
    case accent: return QStringLiteral("accent");
    case orange: return QStringLiteral("orange");
    case green: return QStringLiteral("green");
    case grey: return QStringLiteral("grey");
    case normal: break;
    }
    return QStringLiteral("normal");
}

QString SongTileLook::leadingName() const
{
    switch (leading) {
    case checkBox: return QStringLiteral("checkBox");
    case nowPlaying: return QStringLiteral("nowPlaying");
    case rowNumber: break;
    }
    return QStringLiteral("rowNumber");
}

QString songFormatTag(const SongRow& song, bool inLocalList, std::optional<qint64> localFileBytes)
{
    // Both must be missing: a song with a size but no duration still gets a tag built from parts.
    if (song.size < 1 && song.duration < 1)
        return AppTexts::unknownDuration();
    QStringList parts;
    std::optional<QString> extension;
    // The first non-empty source wins, and what describes the file kept here comes before the
    // library's own suffix: a flac song cached as mp3 is tagged mp3.
    if (song.local && song.local->cacheFileSuffix && !song.local->cacheFileSuffix->isEmpty())
        extension = song.local->cacheFileSuffix;
    else if (song.cacheFileSuffix && !song.cacheFileSuffix->isEmpty())
        extension = song.cacheFileSuffix;
    else if (song.local && song.local->cachedFilePath && !QFileInfo(*song.local->cachedFilePath).suffix().isEmpty())
        extension = QFileInfo(*song.local->cachedFilePath).suffix();  // the format the file was made in
    else if (song.suffix && !song.suffix->isEmpty())
        extension = song.suffix;
    if (extension)
        parts << *extension;
    if (!inLocalList) {
        // Some servers report bits per second (96000) where others send kilobits (96); no
        // audio stream reaches 10000 kbps, so a larger figure is bits.
        qint64 kilobits = song.bitRate >= 10000 ? (song.bitRate + 500) / 1000 : song.bitRate;
        // A file kept here at a lower quality than the library's (a download or a cached
        // stream at 128K of a 192K song) plays at its own rate: its bytes over the duration.
        if (!localFileBytes && song.local)
            localFileBytes = song.local->cacheFileSize;
        // The duration check also guards the division below against zero.
        if (localFileBytes && *localFileBytes > 0 && song.duration > 0) {
            // Bytes to kilobits per second, rounded to nearest by adding half the divisor:
            // 3,840,000 bytes over 240 s give (30,720,000 + 120,000) / 240,000 = 128.
            const qint64 ofFile = (*localFileBytes * 8 + song.duration * 500) / (song.duration * 1000);
            // Scaled by ten to stay in integers. Against a library rate of 192, a file rate of 172
            // replaces it (1720 < 1728) while 173 does not, so small differences such as tags or
            // rounding leave the library's figure.
            if (kilobits <= 0 || ofFile * 10 < kilobits * 9)
                kilobits = ofFile;
        }
        parts << QString::number(kilobits) + QLatin1Char('K');
    }
    if (song.local && song.local->cacheFileSize)
        parts << formatFileSize(*song.local->cacheFileSize);
    return parts.join(QLatin1Char(' '));
}

QString songArtistAlbumText(const SongRow& song)
{
    const QString artists = song.artists.join(QLatin1Char('/'));
    if (artists.isEmpty() || song.album.isEmpty())
        return artists + song.album;
    return artists + QStringLiteral(" - ") + song.album;
}

SongTileLook describeSongTile(const SongRow& song, const SongTileContext& context, bool selected,
                              const std::function<bool(const SongRow&)>& fileExists,
                              const std::function<std::optional<qint64>(const SongRow&)>& localFileBytes)
{
    // Fields not assigned below keep the defaults of SongTileLook, such as the normal tones and
    // the row number as leading.
    SongTileLook look;
    look.title = song.title;
    look.subtitle = songArtistAlbumText(song);
    look.formatTag = songFormatTag(song, context.inLocalList, localFileBytes ? localFileBytes(song) : std::nullopt);
    look.itemId = song.id;
    look.selected = selected;
    look.current = context.isCurrent;
    // The disk is asked only in offline mode; with an empty fileExists every song counts as
    // unavailable there.
    look.available = !context.offlineMode || (fileExists && fileExists(song));
    look.stateTone = (song.size > 0 || song.duration > 0) ? SongTileLook::accent : SongTileLook::orange;

    if (context.selecting)
        look.leading = SongTileLook::checkBox;
    else if (context.isCurrent && context.isPlaying)
        look.leading = SongTileLook::nowPlaying;
    // Reads the leading kind, so it has to follow the choice above: in multi-select mode the check
    // box wins and nothing animates.
    look.animatedEqualiser = look.leading == SongTileLook::nowPlaying && !context.powerSaveMode;

    if (context.inAlbum) {
        // Inside an album the song's track number replaces the page's row number, with 1 for a
        // song that has none.
        look.indexText = QString::number(song.track.value_or(1));
        if (context.multiDisc && song.discNumber && *song.discNumber > 0)
            look.discBadge = QString::number(*song.discNumber);
    } else {
        look.indexText = context.indexText;
    }
    // The current song takes the state tone even if it was never played; green is left for other
    // songs with a play count of 0.
    if (context.isCurrent)
        look.indexTone = look.stateTone;
    else if (song.playCount < 1)
        look.indexTone = SongTileLook::green;

    // Being current outranks being unavailable, so the playing song's title is not greyed in
    // offline mode.
    if (context.isCurrent)
        look.titleTone = look.stateTone;
    else if (!look.available)
        look.titleTone = SongTileLook::grey;

    look.starredMark = song.starred.has_value() && context.showStarred;
    look.cachedMark = song.local && song.local->cachedFilePath && !song.local->cachedFilePath->isEmpty();
    look.menuButton = !context.selecting && !context.tvMode;
    return look;
}

SongTileLook describeSongTile(const SongRow& song, const SongTileContext& context, bool selected)
{
    const auto fileExists = [](const SongRow& row) {
        try {
            const QString path = toQueueItem(row).cachedAudioPath();
            return !path.isEmpty() && QFileInfo::exists(path);
        } catch (const std::exception&) {
            return false;  // a row without a key or server kind has no local file
        }
    };
    // only rows with a file of their own are looked up on disk
    const auto localFileBytes = [](const SongRow& row) -> std::optional<qint64> {
        // A row that already carries its size is skipped too, since songFormatTag falls back to
        // that size by itself.
        if (!row.local || !row.local->cachedFilePath || row.local->cachedFilePath->isEmpty() || row.local->cacheFileSize)
            return std::nullopt;
        const QFileInfo file(resolveCachedFilePath(*row.local->cachedFilePath));
        return file.isFile() ? std::optional(file.size()) : std::nullopt;
    };
    return describeSongTile(song, context, selected, fileExists, localFileBytes);
}

bool songTapResponds(bool doubleTap, bool doubleClickToPlay, bool selecting, bool available, bool onCheckBox)
{
    if (onCheckBox)
        return !doubleTap;
    if (!available)
        return false;
    // Multi-select mode suspends the double-click setting: with both on, a single tap responds and
    // a double tap does not.
    if (!doubleClickToPlay || selecting)
        return !doubleTap;
    return doubleTap;
}

} // namespace velorin
