/*
 * Turns the XML reply that describes a signed-in Plex user into a PlexUser, and turns that user
 * back into JSON. parsePlexUser reads the attributes of the reply's root element, then looks among
 * its direct children for a profile element and hands it to parsePlexUserProfile. The two toJson
 * methods go the other way, the user's nesting the profile's. Times change unit on the way: the
 * reply gives epoch seconds, the JSON holds epoch milliseconds.
 */
#include "server/plex/plex_user.h"

#include "model/date_helpers.h"
#include "model/ordered_json.h"
#include "model/plex/plex_attributes.h"

namespace velorin {

namespace {

using namespace plexattr;

// Empty or absent: the time of reading.
QDateTime timeOrNow(const XmlNode& e, const char* name, const Clock& clock)
{
    const auto parsed = epochSecondsToDateTime(optional(e, name));
    return parsed ? *parsed : clock.now();
}

// Matches on the name without its namespace prefix and looks at direct children only, so a deeper
// element of the same name is not found. The first match wins; nullptr means there is none. Use
// the result only while e is alive.
const XmlNode* firstLocalChild(const XmlNode& e, QLatin1String localName)
{
    for (const XmlNode& child : childElements(e)) {
        // Without a colon lastIndexOf gives -1, so mid(0) below keeps the whole name. For
        // "a:profile" the colon is at 1 and mid(2) leaves "profile".
        const qsizetype colon = child.name.lastIndexOf(QLatin1Char(':'));
        if (QStringView(child.name).mid(colon + 1) == localName)
            return &child;
    }
    return nullptr;
}

} // namespace

QJsonObject PlexUserProfile::toJson() const
{
    return jsonObjectOf({
        {QStringLiteral("autoSelectAudio"), autoSelectAudio},
        {QStringLiteral("autoSelectSubtitle"), autoSelectSubtitle},
        {QStringLiteral("defaultAudioLanguage"), defaultAudioLanguage},
        {QStringLiteral("defaultSubtitleLanguage"), defaultSubtitleLanguage},
        {QStringLiteral("defaultSubtitleAccessibility"), defaultSubtitleAccessibility},
        {QStringLiteral("defaultSubtitleForced"), defaultSubtitleForced},
        {QStringLiteral("watchedIndicator"), watchedIndicator},
    });
}

// The times are written in milliseconds, so a reply value of 1700000000 comes out as
// 1700000000000; this JSON can't be read back with the seconds-based parsing below. isProtected
// goes out under the key "protected", a reserved word in C++. A user without a profile gets a JSON
// null there.
QJsonObject PlexUser::toJson() const
{
    return jsonObjectOf({
        {QStringLiteral("id"), id},
        {QStringLiteral("authToken"), authToken},
        {QStringLiteral("rememberExpiresAt"), rememberExpiresAt.toMSecsSinceEpoch()},
        {QStringLiteral("joinedAt"), joinedAt.toMSecsSinceEpoch()},
        {QStringLiteral("anonymous"), anonymous},
        {QStringLiteral("guest"), guest},
        {QStringLiteral("country"), country},
        {QStringLiteral("locale"), locale},
        {QStringLiteral("protected"), isProtected},
        {QStringLiteral("restricted"), restricted},
        {QStringLiteral("email"), jsonOf(email)},
        {QStringLiteral("emailOnlyAuth"), emailOnlyAuth},
        {QStringLiteral("mailingListActive"), mailingListActive},
        {QStringLiteral("mailingListStatus"), mailingListStatus},
        {QStringLiteral("experimentalFeatures"), experimentalFeatures},
        {QStringLiteral("friendlyName"), jsonOf(friendlyName)},
        {QStringLiteral("thumb"), thumb},
        {QStringLiteral("title"), title},
        {QStringLiteral("username"), username},
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("twoFactorEnabled"), twoFactorEnabled},
        {QStringLiteral("hasPassword"), hasPassword},
        {QStringLiteral("home"), home},
        {QStringLiteral("homeAdmin"), homeAdmin},
        {QStringLiteral("homeSize"), homeSize},
        {QStringLiteral("maxHomeSize"), maxHomeSize},
        {QStringLiteral("profile"), profile ? QJsonValue(profile->toJson()) : QJsonValue()},
    });
}

PlexUserProfile parsePlexUserProfile(const XmlNode& e)
{
    PlexUserProfile p;
    p.autoSelectAudio = flag(e, "autoSelectAudio");
    p.autoSelectSubtitle = flag(e, "autoSelectSubtitle");
    p.defaultAudioLanguage = text(e, "defaultAudioLanguage");
    p.defaultSubtitleLanguage = text(e, "defaultSubtitleLanguage");
    p.defaultSubtitleAccessibility = flag(e, "defaultSubtitleAccessibility");
    p.defaultSubtitleForced = flag(e, "defaultSubtitleForced");
    p.watchedIndicator = flag(e, "watchedIndicator");
    return p;
}

// The clock stands in for a missing rememberExpiresAt or joinedAt, so a fixed clock makes the
// result repeatable.
PlexUser parsePlexUser(const QByteArray& replyText, const Clock& clock)
{
    const XmlNode e = parseXmlDocument(replyText);
    PlexUser u;
    u.id = integer(e, "id", "1");
    u.authToken = text(e, "authToken");
    u.rememberExpiresAt = timeOrNow(e, "rememberExpiresAt", clock);
    u.joinedAt = timeOrNow(e, "joinedAt", clock);
    u.anonymous = flag(e, "anonymous");
    u.guest = flag(e, "guest");
    // Country and locale fall back to fixed values, while email and friendlyName further down stay
    // unset, so their absence remains visible to callers.
    u.country = optional(e, "country").value_or(QStringLiteral("CN"));
    u.locale = optional(e, "locale").value_or(QStringLiteral("zh"));
    u.isProtected = flag(e, "protected");
    u.restricted = flag(e, "restricted");
    u.email = optional(e, "email");
    u.emailOnlyAuth = flag(e, "emailOnlyAuth");
    u.mailingListActive = flag(e, "mailingListActive");
    u.mailingListStatus = text(e, "mailingListStatus");
    u.experimentalFeatures = flag(e, "experimentalFeatures");
    u.friendlyName = optional(e, "friendlyName");
    u.thumb = text(e, "thumb");
    u.title = text(e, "title");
    u.username = text(e, "username");
    u.uuid = text(e, "uuid");
    u.twoFactorEnabled = flag(e, "twoFactorEnabled");
    u.hasPassword = flag(e, "hasPassword");
    u.home = flag(e, "home");
    u.homeAdmin = flag(e, "homeAdmin");
    u.homeSize = integer(e, "homeSize", "1");
    u.maxHomeSize = integer(e, "maxHomeSize", "15");
    // The profile is optional: without the element u.profile stays empty, which toJson relies on
    // to tell the two cases apart.
    if (const XmlNode* profile = firstLocalChild(e, QLatin1String("profile")))
        u.profile = parsePlexUserProfile(*profile);
    return u;
}

} // namespace velorin
