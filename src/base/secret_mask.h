#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velorin {

// The one masking helper behind every log line that may carry a credential.
inline constexpr auto kMaskedValue = "***";

// Query and form keys whose values are secrets: "p", "t", "s", "_sid", "X-Plex-Token", "api_key",
// and the Audio Station sign-in's "passwd", "otp_code", "device_id", "sid", "did".
bool isSecretQueryKey(const QString& key);
// Header names whose values are secrets (case-insensitive): Authorization, x-nd-authorization, X-Plex-Token, cookie, set-cookie.
bool isSecretHeader(const QByteArray& name);

// The URL with every secret query value replaced by "***" (and any user-info password dropped).
QString maskUrl(const QUrl& url);
QString maskUrl(const QString& url);

// A header value as it may be logged.
QByteArray maskHeaderValue(const QByteArray& name, const QByteArray& value);
QList<QPair<QByteArray, QByteArray>> maskHeaders(const QList<QPair<QByteArray, QByteArray>>& headers);

// Any free text (an error message, a player's report): every URL in it and every
// "key=value" pair of a secret query key is masked, and so is "Header: value" of a secret header.
QString maskSecrets(const QString& text);

} // namespace velorin
