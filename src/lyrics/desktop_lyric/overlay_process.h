#pragma once

#include "lyrics/desktop_lyric/overlay_channel.h"
#include "lyrics/desktop_lyric/overlay_window.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <functional>
#include <optional>

namespace velorin {

inline constexpr const char* kOverlayChannelVariable = "VELORIN_LYRIC_CHANNEL";
inline constexpr const char* kOverlayTitleVariable = "VELORIN_LYRIC_TITLE";
// "<X11 window id>:<title bar height>": the main window whose title bar the overlay stays off.
inline constexpr const char* kOverlayKeepClearVariable = "VELORIN_LYRIC_KEEP_CLEAR";
// The file where the overlay keeps the place its strip was dragged to.
inline constexpr const char* kOverlayStripPlaceVariable = "VELORIN_LYRIC_STRIP_PLACE";

// The main window's title bar, which an overlay that takes the pointer must not cover.
struct OverlayKeepClear {
    quint32 window = 0;
    int titleBarHeight = 0;

    QString toText() const;
    static std::optional<OverlayKeepClear> fromText(const QString& text);
};

// The overlay as its own process: the executable beside the program, fed through the channel.
class OverlayProcess final : public QObject, public OverlayWindow {
    Q_OBJECT
public:
    using KeepClearSource = std::function<std::optional<OverlayKeepClear>()>;
    // `program` empty: "velorin-lyric-overlay" in the program's own folder. `keepClear` tells,
    // at each start, which title bar the overlay stays off.
    explicit OverlayProcess(QString program = {}, QObject* parent = nullptr, KeepClearSource keepClear = {});
    ~OverlayProcess() override;

    bool checkPermission() override;
    void show(const QString& title) override;
    void close() override;
    void send(const QByteArray& message) override;

    OverlayChannelServer& channel() { return m_channel; }
    QProcess* process() const { return m_process; }

signals:
    void processFinished();

private:
    QString m_program;
    KeepClearSource m_keepClear;
    OverlayChannelServer m_channel;
    QPointer<QProcess> m_process;
    bool m_cameUp = false;   // the running overlay connected its channel
};

} // namespace velorin
