#pragma once

#include <QObject>

namespace velorin {

// The platform's audio session: focus and the "becoming noisy" signal (headphones unplugged).
// Desktops have none, so this base grants focus at once and never signals; a platform layer
// that has one derives from it.
class AudioSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Music playback, media usage, focus gain; with `mixWithOthers` other apps keep playing.
    virtual void configure(bool mixWithOthers) { m_configured = true; m_mixWithOthers = mixWithOthers; }
    bool isConfigured() const { return m_configured; }
    // Activates the session; answers whether focus was granted.
    virtual bool activate() { return true; }

signals:
    void becomingNoisy();

protected:
    bool m_configured = false;
    bool m_mixWithOthers = false;
};

} // namespace velorin
