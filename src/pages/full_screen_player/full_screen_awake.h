#pragma once

#include "app/platform/screen_awake_inhibitor.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class FullScreenPlayerFlag;

// The full-screen player's keep-screen-awake request: on when the layer opens while
// `autoWakeScreen` is on, off whenever it closes. It lives with the layer (the whole run of
// the window), so it hears the flag turn true, unlike the content made once the layer shows.
class FullScreenAwake : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keepingScreenAwake READ keepingScreenAwake NOTIFY changed)
public:
    explicit FullScreenAwake(QObject* parent = nullptr);
    FullScreenAwake(FullScreenPlayerFlag& flag, ScreenAwakeInhibitor& inhibitor, std::function<bool()> autoWakeScreen,
                    QObject* parent = nullptr);
    ~FullScreenAwake() override;

    bool keepingScreenAwake() const { return m_request.isOn(); }

signals:
    void changed();

private:
    void follow();

    FullScreenPlayerFlag& m_flag;
    std::function<bool()> m_autoWakeScreen;
    KeepScreenAwake m_request;
};

} // namespace velorin
