/*
 * Keeps one process-wide open flag that C++ and QML share, and signals only real changes.
 */
#include "app/shell/full_screen_player_flag.h"

#include <QQmlEngine>

namespace velorin {

FullScreenPlayerFlag& FullScreenPlayerFlag::instance()
{
    static FullScreenPlayerFlag* one = new FullScreenPlayerFlag;
    return *one;
}

FullScreenPlayerFlag* FullScreenPlayerFlag::create(QQmlEngine*, QJSEngine*)
{
    // QML may otherwise delete an object it gets from C++; this one must outlive the engine.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void FullScreenPlayerFlag::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}

bool FullScreenPlayerFlag::openFullScreenPlayer()
{
    setOpen(true);
    return true;
}

bool FullScreenPlayerFlag::closeFullScreenPlayer()
{
    setOpen(false);
    return false;
}

} // namespace velorin
