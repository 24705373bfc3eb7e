/*
 * Builds genre records and gives them two JSON forms and an ordering, with one field list behind
 * both forms so that their keys and values cannot drift apart.
 */
#include "model/genre.h"

#include "model/ordered_json.h"
#include "model/pinyin.h"

namespace velorin {

// The sort key reads the member title, not the moved-from parameter title_. That works because
// members are initialised in declaration order and the class declares title before titleAlpha. A
// later change to title does not update the key.
Genre::Genre(QString serverType_, QString serverId_, QString sectionId_, QString itemId_, QString title_,
             qint64 songCount_, qint64 albumCount_)
    : serverType(std::move(serverType_)),
      serverId(std::move(serverId_)),
      sectionId(std::move(sectionId_)),
      itemId(std::move(itemId_)),
      title(std::move(title_)),
      songCount(songCount_),
      albumCount(albumCount_),
      titleAlpha(pinyinSortKey(title))
{
}

namespace {
JsonFields genreFields(const Genre& g)
{
    return {
        {QStringLiteral("serverType"), g.serverType},
        {QStringLiteral("serverId"), g.serverId},
        {QStringLiteral("sectionId"), g.sectionId},
        {QStringLiteral("itemId"), g.itemId},
        {QStringLiteral("title"), g.title},
        {QStringLiteral("songCount"), QJsonValue(g.songCount)},
        {QStringLiteral("albumCount"), QJsonValue(g.albumCount)},
    };
}
} // namespace

QJsonObject Genre::toJson() const
{
    return jsonObjectOf(genreFields(*this));
}

QByteArray Genre::toJsonText() const
{
    return orderedJsonText(genreFields(*this));
}

int compareGenres(const Genre& a, const Genre& b)
{
    return QString::compare(a.titleAlpha, b.titleAlpha, Qt::CaseSensitive);
}

} // namespace velorin
