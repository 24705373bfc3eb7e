#pragma once

#include "base/clock.h"
#include "model/xml_node.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velorin {

// A Plex Media Server's identity, from the root element of its root reply. Only
// `machineIdentifier` (playlist URIs) and `version` are used. Kept in memory only.
struct PlexServerInfo {
    bool allowCameraUpload = false;
    bool allowChannelAccess = false;
    bool allowMediaDeletion = false;
    bool allowSharing = false;
    bool allowSync = false;
    bool backgroundProcessing = false;
    bool certificate = false;
    bool companionProxy = false;
    bool diagnostics = false;
    bool eventStream = false;
    QString friendlyName;
    bool hubSearch = false;
    QString machineIdentifier;
    bool multiuser = false;
    bool myPlex = false;
    QString myPlexMappingState;
    QString myPlexSigninState;
    bool myPlexSubscription = false;
    QString myPlexUsername;
    QStringList ownerFeatures;
    bool photoAutoTag = false;
    QString platform;
    QString platformVersion;
    bool pluginHost = false;
    bool readOnlyLibraries = false;
    bool requestParametersInCookie = false;
    QString streamingBrainVersion;
    bool syncEnabled = false;
    qint64 transcoderActiveVideoSessions = 0;
    bool transcoderAudio = false;
    bool transcoderLyrics = false;
    bool transcoderPhoto = false;
    bool transcoderSubtitles = false;
    bool transcoderVideo = false;
    QStringList transcoderVideoBitrates;
    QStringList transcoderVideoQualities;
    QStringList transcoderVideoResolutions;
    QDateTime updatedAt;
    bool updater = false;
    QString version;
    bool voiceSearch = false;
};

// Throws ReadError when "transcoderActiveVideoSessions" is not a decimal integer.
PlexServerInfo parsePlexServerInfo(const XmlNode& element, const Clock& clock = Clock::system());

} // namespace velorin
