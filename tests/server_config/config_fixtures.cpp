/*
 * Supplies one fixed JSON text for tests that need a stored configuration with more than one
 * server, with the older and the current forms side by side. The first server has its hosts as
 * objects and the second as plain text, and currentServerId names the second, so code that just
 * takes the first entry gives a different result.
 */
#include "config_fixtures.h"

QByteArray twoServersJson()
{
    // A raw string, so quotes need no escaping, but the text must not contain a closing
    // parenthesis directly followed by a quote. Times are milliseconds since 1970: 1704164645000
    // is 2024-01-02 03:04:05 UTC. Passwords and tokens are in plain text here.
    return QByteArray(R"({
  "deviceId": "abcdefghijklmnopqrstuvwx", "clientName": "Velorin", "clientVersion": "1.0",
  "device": "desk", "deviceName": "desk", "osVersion": "Debian 12", "currentServerId": "s2",
  "servers": [
    {"id": "s1", "serverType": 1, "nickname": "home", "directMode": true,
     "hosts": [{"url": "http://127.0.0.1:4533/", "canModify": true}], "username": "ann",
     "credentials": [{"username": "ann", "password": "pw1",
                      "navidromeToken": {"id": "i", "isAdmin": true, "name": "Ann", "subsonicSalt": "salt1",
                                          "subsonicToken": "stok1", "token": "bear1", "username": "ann"}},
                     {"username": "bob", "password": "pw2"}],
     "info": {"status": "ok", "version": "1.16.1", "type": "navidrome", "serverVersion": "0.52",
              "scanStatus": {"scanning": false, "count": 10, "folderCount": 2, "lastScan": 1704164645000}}},
    {"id": "s2", "serverType": 5, "hosts": ["http://127.0.0.1:32400/"], "username": "carl",
     "credentials": [{"username": "carl", "token": "plex-token"}],
     "plexSections": [{"key": "3", "type": "artist", "title": "Music", "refreshing": false, "scannedAt": 1700000000000}],
     "selectedPlexSectionKey": "3", "selectedPlexResourceName": "box",
     "plexResources": [{"accessToken": "res-token", "relay": false, "owned": true, "clientIdentifier": "cid",
        "name": "box", "sourceTitle": "", "provides": "server", "createdAt": 1600000000000, "device": "PC",
        "product": "Plex Media Server", "productVersion": "1.40", "platform": "Linux", "platformVersion": "6",
        "httpsRequired": false, "lastSeenAt": 1700000000000, "ownerId": "", "home": false, "presence": true,
        "dnsRebindingProtection": false, "natLoopbackSupported": false, "publicAddressMatches": true,
        "connections": [{"protocol": "https", "address": "127.0.0.1", "port": 32400,
                         "uri": "https://127-0-0-1.x.plex.direct:32400", "local": true, "relay": false, "ipv6": false}]}]}
  ]})");
}
