#include "lyrics/desktop_lyric/overlay_process.h"

#include "base/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace velorin {

namespace {

constexpr int kCloseGraceMs = 2000;

} // namespace

OverlayProcess::OverlayProcess(QString program, QObject* parent)
    : QObject(parent), m_program(program.isEmpty()
                                     ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velorin-lyric-overlay"))
                                     : std::move(program))
{
}

OverlayProcess::~OverlayProcess()
{
    // the running overlay and any closed one still on its way out
    for (QProcess* process : findChildren<QProcess*>()) {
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
    if (m_process)
        return;
    if (!m_channel.listen())
        return;
    auto* process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOverlayChannelVariable), m_channel.serverPath());
    env.insert(QString::fromLatin1(kOverlayTitleVariable), title);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process] {
        if (m_process == process) {
            m_process.clear();
            m_channel.dropPeer();
        }
        process->deleteLater();
        emit processFinished();
    });
    process->start(m_program, {});
    if (!process->waitForStarted(kCloseGraceMs)) {
        logError(QStringLiteral("桌面歌词启动失败：") + process->errorString());
        process->deleteLater();
        return;
    }
    m_process = process;
    m_channel.expectPeer(process->processId());
}

void OverlayProcess::close()
{
    m_channel.dropPeer();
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
    if (m_process)
        m_channel.send(message);
}

} // namespace velorin
