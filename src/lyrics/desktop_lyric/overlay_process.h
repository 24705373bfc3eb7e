#pragma once

#include "lyrics/desktop_lyric/overlay_channel.h"
#include "lyrics/desktop_lyric/overlay_window.h"

#include <QObject>
#include <QPointer>
#include <QProcess>

namespace velorin {

inline constexpr const char* kOverlayChannelVariable = "VELORIN_LYRIC_CHANNEL";
inline constexpr const char* kOverlayTitleVariable = "VELORIN_LYRIC_TITLE";

// The overlay as its own process: the executable beside the program, fed through the channel.
class OverlayProcess final : public QObject, public OverlayWindow {
    Q_OBJECT
public:
    // `program` empty: "velorin-lyric-overlay" in the program's own folder.
    explicit OverlayProcess(QString program = {}, QObject* parent = nullptr);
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
    OverlayChannelServer m_channel;
    QPointer<QProcess> m_process;
};

} // namespace velorin
