/*
 * Ties a keep-awake request to the open flag of the full-screen player: each flag change runs
 * follow(), which reads the setting at that moment.
 */
#include "pages/full_screen_player/full_screen_awake.h"

#include "app/shell/full_screen_player_flag.h"
#include "settings/global_settings.h"

namespace velorin {

FullScreenAwake::FullScreenAwake(QObject* parent)
    : FullScreenAwake(FullScreenPlayerFlag::instance(), ScreenAwakeInhibitor::instance(),
                      [] { return GlobalSettings::instance().display.autoWakeScreen; }, parent)
{
}

FullScreenAwake::FullScreenAwake(FullScreenPlayerFlag& flag, ScreenAwakeInhibitor& inhibitor,
                                 std::function<bool()> autoWakeScreen, QObject* parent)
    : QObject(parent), m_flag(flag), m_autoWakeScreen(std::move(autoWakeScreen)), m_request(&inhibitor)
{
    connect(&flag, &FullScreenPlayerFlag::openChanged, this, &FullScreenAwake::follow);
}

FullScreenAwake::~FullScreenAwake() = default;

void FullScreenAwake::follow()
{
    // Remembered so that changed() goes out only when the request really flipped.
    const bool was = m_request.isOn();
    // Closing drops the request whatever the setting says, so turning the setting off meanwhile
    // cannot leave it on.
    if (!m_flag.isOpen())
        m_request.set(false);
    else if (m_autoWakeScreen && m_autoWakeScreen())
        m_request.set(true);
    if (m_request.isOn() != was)
        emit changed();
}

} // namespace velorin
