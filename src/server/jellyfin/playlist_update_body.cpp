/*
 * Writes the JSON body of a playlist rename as one fixed list of key and value pairs, in which
 * only the id and the name come from the caller.
 */
#include "server/jellyfin/playlist_update_body.h"

#include "model/ordered_json.h"

#include <QJsonArray>

namespace velorin {

QByteArray playlistRenameBody(const QString& playlistId, const std::optional<QString>& name)
{
    // An empty QString still makes a JSON string, so these fields go out as "" and stay distinct
    // from the ones written as null.
    const QJsonValue blank = QString();
    const QJsonValue null = QJsonValue::Null;
    const QJsonValue none = QJsonArray();
    // The pairs are passed as a list because a QJsonObject sorts its keys and would lose this
    // order, putting "AirDays" ahead of "Name". A name of "Mix" is written as "Mix", an absent
    // name as null, and a name that is present but empty as "".
    return orderedJsonText({
        {QStringLiteral("Name"), name ? QJsonValue(*name) : null},
        {QStringLiteral("Id"), playlistId},
        {QStringLiteral("OriginalTitle"), blank},
        {QStringLiteral("ForcedSortName"), blank},
        {QStringLiteral("CommunityRating"), blank},
        {QStringLiteral("CriticRating"), blank},
        {QStringLiteral("IndexNumber"), null},
        {QStringLiteral("AirsBeforeSeasonNumber"), blank},
        {QStringLiteral("AirsAfterSeasonNumber"), blank},
        {QStringLiteral("AirsBeforeEpisodeNumber"), blank},
        {QStringLiteral("ParentIndexNumber"), null},
        {QStringLiteral("DisplayOrder"), blank},
        {QStringLiteral("Album"), blank},
        {QStringLiteral("AlbumArtists"), none},
        {QStringLiteral("ArtistItems"), none},
        {QStringLiteral("Overview"), blank},
        {QStringLiteral("Status"), blank},
        {QStringLiteral("AirDays"), none},
        {QStringLiteral("AirTime"), blank},
        {QStringLiteral("Genres"), none},
        {QStringLiteral("Tags"), none},
        {QStringLiteral("Studios"), none},
        {QStringLiteral("PremiereDate"), null},
        {QStringLiteral("EndDate"), null},
        {QStringLiteral("ProductionYear"), blank},
        {QStringLiteral("AspectRatio"), blank},
        {QStringLiteral("Video3DFormat"), blank},
        {QStringLiteral("OfficialRating"), blank},
        {QStringLiteral("CustomRating"), blank},
        {QStringLiteral("People"), none},
        {QStringLiteral("LockData"), false},
        {QStringLiteral("LockedFields"), none},
        {QStringLiteral("ProviderIds"), QJsonObject()},
        {QStringLiteral("PreferredMetadataLanguage"), blank},
        {QStringLiteral("PreferredMetadataCountryCode"), blank},
        {QStringLiteral("Taglines"), none},
    });
}

} // namespace velorin
