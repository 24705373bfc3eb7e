#pragma once

#include <QMetaObject>
#include <QStringList>

namespace velorin::test {

// The messages shown while it lives, notifications and plain toasts alike. Counting the list
// cannot tell: on a slow machine an older notification expires as the new one comes.
struct ShownMessages {
    QStringList texts;

    ShownMessages();
    ~ShownMessages();
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;

private:
    QMetaObject::Connection m_inserted, m_plain;
};

} // namespace velorin::test
