/*
 * Runs the overlay as a child process. show() opens the channel, hands its path and the other
 * settings over as environment variables, starts the program and tells the channel which process
 * id to expect. close() drops the channel and lets the process leave by itself, with a kill as the
 * fallback. An exit while m_process still holds the process counts as unasked and is reported
 * through ended().
 */
#include "lyrics/desktop_lyric/overlay_process.h"

#include "base/logging.h"
#include "lyrics/desktop_lyric/overlay_strip_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace velorin {

namespace {

constexpr int kCloseGraceMs = 2000;

} // namespace

QString OverlayKeepClear::toText() const
{
    return QString::number(window) + u':' + QString::number(titleBarHeight);
}

std::optional<OverlayKeepClear> OverlayKeepClear::fromText(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    bool windowOk = false;
    bool heightOk = false;
    OverlayKeepClear keepClear{parts[0].toUInt(&windowOk), parts[1].toInt(&heightOk)};
    // "7:32" gives window 7 and height 32, while "0:32", "7:0" and "7:x" give nothing.
    if (!windowOk || !heightOk || keepClear.window == 0 || keepClear.titleBarHeight <= 0)
        return std::nullopt;
    return keepClear;
}

OverlayProcess::OverlayProcess(QString program, QObject* parent, KeepClearSource keepClear)
    : QObject(parent)
    , m_program(program.isEmpty()
                    ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velorin-lyric-overlay"))
                    : std::move(program))
    , m_keepClear(std::move(keepClear))
{
    connect(&m_channel, &OverlayChannelServer::peerConnected, this, [this] { m_cameUp = true; });
}

OverlayProcess::~OverlayProcess()
{
    // the running overlay and any closed one still on its way out
    for (QProcess* process : findChildren<QProcess*>()) {
        // Without this the kill would run the finished handler on an object that is being
        // destroyed.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(kCloseGraceMs);
    }
}

bool OverlayProcess::checkPermission()
{
    const QFileInfo file(m_program);
    return file.isFile() && file.isExecutable();
}

void OverlayProcess::show(const QString& title)
{
    // While an overlay is held, a further call does nothing and its title is ignored.
    if (m_process)
        return;
    if (!m_channel.listen()) {
        QMetaObject::invokeMethod(this, [this] { ended(false); }, Qt::QueuedConnection);
        return;
    }
    auto* process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOverlayChannelVariable), m_channel.serverPath());
    env.insert(QString::fromLatin1(kOverlayTitleVariable), title);
    env.insert(QString::fromLatin1(kOverlayStripPlaceVariable), OverlayStripPlace::defaultPath());
    // The environment is copied from this program, so an inherited value would otherwise reach the
    // overlay when there is no title bar to name.
    env.remove(QString::fromLatin1(kOverlayKeepClearVariable));
    if (const std::optional<OverlayKeepClear> keepClear = m_keepClear ? m_keepClear() : std::nullopt)
        env.insert(QString::fromLatin1(kOverlayKeepClearVariable), keepClear->toText());
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process] {
        // close() empties m_process first, so the exit of a closed overlay compares unequal here,
        // even if a newer one has been started since.
        const bool unasked = m_process == process;
        // m_cameUp belongs to the latest start, so it says something about this process only when
        // it is the one still held.
        const bool ran = unasked && m_cameUp;
        if (unasked) {
            // Emptied before ended() runs, so a handler that calls show() again is not turned
            // away.
            m_process.clear();
            m_channel.dropPeer();
            logWarning(QStringLiteral("桌面歌词进程意外退出"));
        }
        process->deleteLater();
        emit processFinished();
        if (unasked)
            ended(ran);
    });
    m_cameUp = false;
    process->start(m_program, {});
    if (!process->waitForStarted(kCloseGraceMs)) {
        logError(QStringLiteral("桌面歌词启动失败：") + process->errorString());
        process->deleteLater();
        // told from the event loop, once the caller has marked the overlay shown
        QMetaObject::invokeMethod(this, [this] { ended(false); }, Qt::QueuedConnection);
        return;
    }
    m_process = process;
    // The process id exists only once the start has succeeded.
    m_channel.expectPeer(process->processId());
}

void OverlayProcess::close()
{
    m_channel.dropPeer();
    // The timer is bound to the process object, so it lapses if the process finishes and is
    // deleted sooner.
    if (QProcess* process = m_process) {
        m_process.clear();
        // the overlay quits when its channel closes; a stuck one is stopped
        QTimer::singleShot(kCloseGraceMs, process, [process] {
            if (process->state() != QProcess::NotRunning)
                process->kill();
        });
    }
}

void OverlayProcess::send(const QByteArray& message)
{
    // Without an overlay the message is discarded; between the start and the peer's connection it
    // waits in the channel.
    if (m_process)
        m_channel.send(message);
}

} // namespace velorin
