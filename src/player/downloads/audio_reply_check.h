#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velorin {

// A content type no audio file is sent as: text, JSON, XML, HTML, pictures.
bool isNonAudioContentType(const QByteArray& contentType);

// What the first bytes of a body say, once one byte past a byte-order mark and blanks came:
// true for a text document ("<", "{" or "["; no audio format starts so), false for anything
// else, none while only blanks came.
std::optional<bool> startsLikeTextDocument(const QByteArray& head);

// A refusal's body reads as words: its content type says text, it starts like a text document,
// or it is UTF-8 without control characters (audio bytes are neither).
bool readsAsText(const QByteArray& contentType, const QByteArray& body);

// The message of a server's error answer (a Subsonic or other XML error, a JSON error object,
// or the text itself, tags dropped), on one line and at most 200 characters; "" when it says nothing.
QString serverMessageOf(const QByteArray& body);

} // namespace velorin
