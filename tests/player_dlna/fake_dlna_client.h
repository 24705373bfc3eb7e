/*
 * Stands in for a renderer connection without any network. Operations append a line of text to a
 * shared list, while setters change the reported state and emit the matching signal.
 */
#pragma once

#include "player/dlna/dlna_client.h"

#include <QStringList>

namespace velorin::test {

// Records the operations asked of it; the test sets what the renderer reports.
class FakeDlnaClient : public DlnaClient {
public:
    QList<DlnaRenderer> renderers() const override { return found; }
    std::optional<DlnaRenderer> connectedRenderer() const override { return connected; }
    DlnaCastState castState() const override { return state; }
    // An unknown udn leaves the current connection as it was; the signal reports whether one
    // exists afterwards.
    void connectRenderer(const QString& udn) override
    {
        for (const DlnaRenderer& r : found) {
            if (r.udn == udn)
                connected = r;
        }
        emit connectionChanged(connected.has_value());
    }
    void disconnectRenderer() override { connected.reset(); }
    // Only the URL is recorded, not the second argument. There is no suspension point, so the
    // entry is in calls when the function returns.
    QCoro::Task<> cast(QString url, QString) override
    {
        calls << QStringLiteral("cast ") + url;
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<> setPosition(std::chrono::milliseconds p) override
    {
        // 1500 ms is recorded as "seek 1500".
        calls << QStringLiteral("seek %1").arg(p.count());
        co_return;
    }
    // Asking for the position leaves no entry in calls.
    QCoro::Task<std::optional<std::chrono::milliseconds>> position() override { co_return rendererPosition; }

    void setState(DlnaCastState s)
    {
        // Stored before the signal, so a slot that reads castState() sees the new value.
        state = s;
        emit castStateChanged(s);
    }
    void setFound(QList<DlnaRenderer> renderers)
    {
        found = std::move(renderers);
        emit renderersChanged(found);
    }

    QList<DlnaRenderer> found;
    std::optional<DlnaRenderer> connected;
    DlnaCastState state = DlnaCastState::noAudio;
    std::optional<std::chrono::milliseconds> rendererPosition;
    QStringList calls;
};

} // namespace velorin::test
