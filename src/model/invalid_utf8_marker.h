#pragma once

#include <QByteArray>

namespace velorin {

// Hands out a UTF-8 document piece by piece with each byte that is not part of a well-formed
// sequence replaced by kInvalidUtf8Mark (see unreadable_items.h), so a reader that needs only the
// head of a large reply marks only the head. A document that declares another encoding, or
// starts with a UTF-16 byte order mark, is handed out unchanged.
class InvalidUtf8Marker {
public:
    // `document` must outlive the marker.
    explicit InvalidUtf8Marker(const QByteArray& document);

    bool atEnd() const { return m_at >= m_document.size(); }
    // The next piece of about `size` bytes (at least 4; never cutting a sequence in two), marked; the whole
    // rest when `size` is not smaller. A clean whole document comes back without a copy.
    QByteArray next(qsizetype size);

private:
    const QByteArray& m_document;
    bool m_unchanged = false;
    qsizetype m_at = 0;
};

// The whole document marked as InvalidUtf8Marker marks it.
QByteArray withInvalidUtf8Marked(const QByteArray& document);

} // namespace velorin
