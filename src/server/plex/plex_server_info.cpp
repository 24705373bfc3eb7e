/*
 * Copies the attributes of one XML element into a flat record, each field from the attribute of
 * the same name. The shared attribute helpers do the conversion to flags, texts, lists and one
 * integer, and child elements are not looked at. The function keeps no state, so the same element
 * and clock give the same record.
 */
#include "server/plex/plex_server_info.h"

#include "model/date_helpers.h"
#include "model/plex/plex_attributes.h"

namespace velorin {

PlexServerInfo parsePlexServerInfo(const XmlNode& e, const Clock& clock)
{
    using namespace plexattr;
    PlexServerInfo s;
    s.allowCameraUpload = flag(e, "allowCameraUpload");
    s.allowChannelAccess = flag(e, "allowChannelAccess");
    s.allowMediaDeletion = flag(e, "allowMediaDeletion");
    s.allowSharing = flag(e, "allowSharing");
    s.allowSync = flag(e, "allowSync");
    s.backgroundProcessing = flag(e, "backgroundProcessing");
    s.certificate = flag(e, "certificate");
    s.companionProxy = flag(e, "companionProxy");
    s.diagnostics = flag(e, "diagnostics");
    s.eventStream = flag(e, "eventStream");
    s.friendlyName = text(e, "friendlyName");
    s.hubSearch = flag(e, "hubSearch");
    s.machineIdentifier = text(e, "machineIdentifier");
    s.multiuser = flag(e, "multiuser");
    s.myPlex = flag(e, "myPlex");
    s.myPlexMappingState = text(e, "myPlexMappingState");
    s.myPlexSigninState = text(e, "myPlexSigninState");
    s.myPlexSubscription = flag(e, "myPlexSubscription");
    s.myPlexUsername = text(e, "myPlexUsername");
    s.ownerFeatures = list(e, "ownerFeatures");
    s.photoAutoTag = flag(e, "photoAutoTag");
    s.platform = text(e, "platform");
    s.platformVersion = text(e, "platformVersion");
    s.pluginHost = flag(e, "pluginHost");
    s.readOnlyLibraries = flag(e, "readOnlyLibraries");
    s.requestParametersInCookie = flag(e, "requestParametersInCookie");
    s.streamingBrainVersion = text(e, "streamingBrainVersion");
    s.syncEnabled = flag(e, "syncEnabled");
    // This is the one field whose reading is documented to throw; the error leaves the function,
    // so a caller gets either a whole record or none. The "0" stands for a missing attribute.
    s.transcoderActiveVideoSessions = integer(e, "transcoderActiveVideoSessions", "0");
    s.transcoderAudio = flag(e, "transcoderAudio");
    s.transcoderLyrics = flag(e, "transcoderLyrics");
    s.transcoderPhoto = flag(e, "transcoderPhoto");
    s.transcoderSubtitles = flag(e, "transcoderSubtitles");
    s.transcoderVideo = flag(e, "transcoderVideo");
    s.transcoderVideoBitrates = list(e, "transcoderVideoBitrates");
    s.transcoderVideoQualities = list(e, "transcoderVideoQualities");
    s.transcoderVideoResolutions = list(e, "transcoderVideoResolutions");
    // When the attribute yields no date, the field holds the time of reading instead of a time
    // from the server, so it cannot by itself show that the server changed.
    const auto updated = parseDateTimeOrNull(optional(e, "updatedAt"));
    s.updatedAt = updated ? *updated : clock.now();
    s.updater = flag(e, "updater");
    s.version = text(e, "version");
    s.voiceSearch = flag(e, "voiceSearch");
    return s;
}

} // namespace velorin
