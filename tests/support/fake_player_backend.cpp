/*
 * Every command adds one entry to the shared `calls` list, and play, pause, toggle and seek also
 * update the fields that isPlaying() and position() read. No body awaits anything, and a
 * QCoro::Task starts at once, so the effect is complete when the call returns.
 */
#include "support/fake_player_backend.h"

namespace velorin::test {

QCoro::Task<> FakeBackend::play()
{
    calls << QStringLiteral("play");
    playing = true;
    co_return;
}

QCoro::Task<> FakeBackend::pause()
{
    calls << QStringLiteral("pause");
    playing = false;
    co_return;
}

QCoro::Task<> FakeBackend::togglePlayPause()
{
    calls << QStringLiteral("toggle");
    playing = !playing;
    co_return;
}

QCoro::Task<> FakeBackend::seek(std::chrono::milliseconds position)
{
    calls << QStringLiteral("seek:%1").arg(position.count());
    positionValue = position;
    co_return;
}

QCoro::Task<> FakeBackend::fadeOut(bool fadeWhenPlaying)
{
    calls << (fadeWhenPlaying ? QStringLiteral("fadeOut") : QStringLiteral("fadeOut:off"));
    co_return;
}

QCoro::Task<> FakeBackend::stop()
{
    // Only the call is logged: `playing` and the position keep their values.
    calls << QStringLiteral("stop");
    co_return;
}

QCoro::Task<> FakeBackend::syncToQueue()
{
    calls << QStringLiteral("sync");
    co_return;
}

} // namespace velorin::test
