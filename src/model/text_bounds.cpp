#include "model/text_bounds.h"

#include "base/logging.h"
#include "model/album.h"
#include "model/artist.h"
#include "model/playlist.h"
#include "model/song.h"

namespace velorin {

QString cutText(QString text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    text.truncate(end);
    return text;
}

namespace {

// Cuts the fields of one record and names those it cut.
class FieldCuts {
public:
    void cut(const char* name, QString& text)
    {
        if (text.size() <= kMaxFieldChars)
            return;
        m_cut << QStringLiteral("%1 (%2 characters)").arg(QLatin1String(name)).arg(text.size());
        text = cutText(std::move(text), kMaxFieldChars);
    }
    void cut(const char* name, std::optional<QString>& text)
    {
        if (text)
            cut(name, *text);
    }
    void cut(const char* name, QStringList& texts)
    {
        for (QString& text : texts)
            cut(name, text);
    }
    void report(const char* kind, const QString& id) const
    {
        if (m_cut.isEmpty())
            return;
        logWarning(QStringLiteral("Cut the %1 of %2 %3 to %4 characters")
                       .arg(m_cut.join(QStringLiteral(", ")), QLatin1String(kind), id.left(64))
                       .arg(kMaxFieldChars));
    }

private:
    QStringList m_cut;
};

} // namespace

void boundRecordTexts(Song& song)
{
    FieldCuts cuts;
    cuts.cut("title", song.title);
    cuts.cut("album", song.album);
    cuts.cut("artists", song.artists);
    cuts.cut("album artists", song.albumArtists);
    cuts.cut("disc subtitle", song.discSubtitle);
    cuts.cut("path", song.path);
    cuts.cut("content type", song.contentType);
    cuts.cut("suffix", song.suffix);
    cuts.cut("type", song.type);
    cuts.report("song", song.id);
}

void boundRecordTexts(Album& album)
{
    FieldCuts cuts;
    cuts.cut("title", album.title);
    cuts.cut("artists", album.artists);
    cuts.cut("album artists", album.albumArtists);
    cuts.report("album", album.id);
}

void boundRecordTexts(Artist& artist)
{
    FieldCuts cuts;
    cuts.cut("name", artist.name);
    cuts.cut("image address", artist.artistImageUrl);
    cuts.report("artist", artist.itemId);
}

void boundRecordTexts(Playlist& playlist)
{
    FieldCuts cuts;
    cuts.cut("name", playlist.name);
    cuts.cut("owner", playlist.owner);
    cuts.report("playlist", playlist.itemId);
}

} // namespace velorin
