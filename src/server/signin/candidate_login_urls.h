#pragma once

#include "settings/server_enums.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace velorin {

// The kind's usual port for a scheme ("http" or "https").
int defaultLoginPort(MusicServerType kind, bool https);

// Whether the text starts with "http://" or "https://", in any case. A host whose name merely
// begins with "http" ("httpd.lan") has no scheme.
bool hasHttpScheme(const QString& text);

// The addresses a typed server address may mean: the text itself when it has an http(s) scheme,
// else its "http://" and "https://" forms; each one without a port is followed by the same
// address on the kind's usual port (unless that is the scheme's own). http forms come first.
// Texts that give no host give no candidate.
QList<QUrl> candidateLoginUrls(const QString& text, MusicServerType kind);

// "http://" in front when the text has no http(s) scheme, "/" at the end when missing.
// Logs "组装访问地址：" with the result.
QString normalizeBaseUrl(const QString& text);

} // namespace velorin
