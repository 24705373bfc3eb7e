#pragma once

#include "base/event_bus.h"
#include "model/enums.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

enum class WindowEffectKind { disabled, aero, acrylic };
enum class WindowsGeneration { windows10, windows11 };

// One request to the platform's window-effect facility; the tint is ARGB (alpha in the top byte).
struct WindowEffectRequest {
    WindowEffectKind kind = WindowEffectKind::disabled;
    quint32 tint = 0;
    bool dark = true;

    friend bool operator==(const WindowEffectRequest&, const WindowEffectRequest&) = default;
};

// Major version 10 with a build below 22000 is Windows 10, from 22000 on Windows 11 or later;
// anything else leaves the generation unknown. Logs which one it is.
std::optional<WindowsGeneration> windowsGenerationOf(int majorVersion, int build);

// No effect for the default theme; otherwise acrylic on Windows 11, aero elsewhere (an unknown
// generation counts as Windows 10), tinted dark or light.
WindowEffectRequest decideWindowEffect(ThemeType themeType, bool dark, std::optional<WindowsGeneration> generation);

// The platform's facility. Every call waits until the facility is ready.
class WindowEffectBackend {
public:
    virtual ~WindowEffectBackend() = default;
    virtual QCoro::Task<> setEffect(WindowEffectRequest request) = 0;
};

// Linux has no system backdrop to ask for: the request is kept and nothing else happens.
class NoopWindowEffectBackend final : public WindowEffectBackend {
public:
    QCoro::Task<> setEffect(WindowEffectRequest request) override;
    const QList<WindowEffectRequest>& requests() const { return m_requests; }

private:
    QList<WindowEffectRequest> m_requests;
};

// Applies the effect once the main window has shown its first frame and again on every theme change.
class WindowEffectService : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::function<ThemeType()> themeType;   // default: the theme settings
        std::function<bool()> dark;             // default: the current theme draws dark
        std::function<std::pair<int, int>()> windowsVersion;  // major version and build; default: the system's
    };

    WindowEffectService(WindowEffectBackend& backend, EventBus& bus, Sources sources = {}, QObject* parent = nullptr);

    // Reads the Windows generation, follows ThemeChangedEvent, and applies three times, 500 ms apart.
    void setUpWindowEffect();
    QCoro::Task<> applyWindowEffect();
    std::optional<WindowsGeneration> generation() const { return m_generation; }

private:
    WindowEffectBackend& m_backend;
    EventBus& m_bus;
    Sources m_sources;
    std::optional<WindowsGeneration> m_generation;
    Subscription m_themeChanged;
};

} // namespace velorin
