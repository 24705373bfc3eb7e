/*
 * Gives Song its text form and its sort keys. The keys are stored in the record beside the fields
 * they come from, so computeSongSortKeys has to run again whenever the title, artists or album
 * change. padDigitRuns prepares the title so that numbers in it compare by value in a plain text
 * comparison.
 */
#include "model/song.h"

#include "model/pinyin.h"
#include "model/text_form.h"

namespace velorin {

// The identity fields serverType, serverId and sectionId are left out. A new field has to be added
// here by hand, at its place in the declaration order.
QString Song::toString() const
{
    return TextForm(QStringLiteral("Song{"), QStringLiteral("}"))
        .add("id", id)
        .add("title", title)
        .add("album", album)
        .addJoined("artists", artists)
        .addJoined("albumArtists", albumArtists)
        .add("discNumber", discNumber)
        .add("discSubtitle", discSubtitle)
        .add("track", track)
        .add("year", year)
        .add("coverArtId", coverArtId)
        .add("size", size)
        .add("contentType", contentType)
        .add("suffix", suffix)
        .add("starred", starred)
        .add("duration", duration)
        .add("bitRate", bitRate)
        .add("path", path)
        .add("playCount", playCount)
        .add("createTime", createTime)
        .add("albumId", albumId)
        .addJoined("artistIds", artistIds)
        .addJoined("albumArtistIds", albumArtistIds)
        .add("type", type)
        .add("lastPlayTime", lastPlayTime)
        .add("lyric", lyric)
        .add("rating", rating)
        .add("titleAlpha", titleAlpha)
        .add("artistAlpha", artistAlpha)
        .add("albumAlpha", albumAlpha)
        .add("removeId", removeId)
        .add("albumPeak", albumPeak)
        .add("trackPeak", trackPeak)
        .add("albumGain", albumGain)
        .add("trackGain", trackGain)
        .add("mediaSourceId", mediaSourceId)
        .text();
}

// Copies the text and widens each short number, so "Track 2" becomes "Track 0000000002" and sorts
// before "Track 0000000010", where unpadded "2" would come after "10".
QString padDigitRuns(const QString& text)
{
    constexpr qsizetype width = 10;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Compares with the ASCII digits directly, so digits of other scripts are copied as
        // ordinary characters.
        if (c >= u'0' && c <= u'9') {
            qsizetype end = i;
            while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
                ++end;
            const qsizetype run = end - i;
            // The guard keeps the fill count positive. A run of 10 or more digits is copied as it
            // stands, never cut.
            if (run < width)
                out.append(QString(width - run, u'0'));
            out.append(QStringView(text).mid(i, run));
            i = end;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

Song& computeSongSortKeys(Song& song)
{
    // Only the title has its numbers padded; the artist and album go to pinyinSortKey unchanged.
    song.titleAlpha = pinyinSortKey(padDigitRuns(song.title));
    song.artistAlpha = pinyinSortKey(song.artists.join(QString()));
    song.albumAlpha = pinyinSortKey(song.album);
    return song;
}

} // namespace velorin
