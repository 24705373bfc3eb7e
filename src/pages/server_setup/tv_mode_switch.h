#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

// The switch between the normal and the TV layout on the kind list: holding a confirm key
// (Select or Enter) for more than a second flips it. A remote has no other way to reach it.
// On a TV device the keys are never taken: the layout is fixed there.
class TvModeSwitch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Replaced by the answer of the TV-device check; true until it arrives, so nothing is
    // taken from the keys before it is known.
    Q_PROPERTY(bool isTvDevice READ isTvDevice WRITE onTvDetectionResult NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode NOTIFY changed)
    // The navigator whose pages built from now on follow the layout (optional).
    Q_PROPERTY(QObject* router READ router WRITE setRouter NOTIFY changed)
    // The server chooser over the window (optional): a switch made on it while a server exists
    // closes it, so the new layout shows its own first page.
    Q_PROPERTY(QObject* setup READ setup WRITE setSetup NOTIFY changed)

public:
    // What the kind list does with a key event.
    enum class Outcome {
        Pass,      // leave it to the default handling
        Consumed,  // nothing more happens
        Toggled,   // the layout was switched
        Activate,  // a short confirm press on an entry: choose that entry
    };
    Q_ENUM(Outcome)

    // A press held longer than this (µs) switches the layout.
    static constexpr qint64 kLongPressMicros = 1'000'000;

    explicit TvModeSwitch(QObject* parent = nullptr);

    bool isTvDevice() const { return m_isTvDevice; }
    Q_INVOKABLE void onTvDetectionResult(bool isTvDevice);
    // Asks the same TV-device check start-up asks and takes its answer.
    Q_INVOKABLE void detectTvDevice();
    bool tvMode() const { return m_tvMode; }
    QObject* router() const { return m_router; }
    void setRouter(QObject* router);
    QObject* setup() const { return m_setup; }
    void setSetup(QObject* setup);

    // `onEntry`: a kind entry holds the focus (the list's own handler then owns the key-ups).
    Q_INVOKABLE Outcome keyDown(int key);
    Q_INVOKABLE Outcome keyUp(int key, bool autoRepeat, bool onEntry);
    // Flips the layout, stores it, builds "/" again in it and tells the user.
    Q_INVOKABLE void toggleTvMode();

    bool pressPending() const { return m_pressStart.has_value(); }
    // Microseconds of a monotonic clock; tests hand in their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

signals:
    void changed();

private:
    void showSwitchHint() const;

    bool m_isTvDevice = true;
    bool m_tvMode = false;
    std::optional<qint64> m_pressStart;
    std::function<qint64()> m_clock;
    QPointer<QObject> m_router;
    QPointer<QObject> m_setup;
};

} // namespace velorin
