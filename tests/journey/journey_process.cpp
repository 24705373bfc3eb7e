/*
 * Runs a journey in a second process of this same binary and gives that process what it needs once
 * it is running. runFreshJourney sets up a temporary home and the language, empties the pictures
 * folder and passes on to runJourneyProcess, which writes the server's description there, starts
 * the child and waits for its end. The child reads the description back with readJourneyServer.
 * The folder has to be emptied before server.json goes into it. A run's failure travels as text,
 * so an empty string means success.
 */
#include "journey_process.h"
#include "journey_steps.h"

#include "base/logging.h"
#include "settings/global_settings.h"

#include "support/profile_writer.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace velorin::test {

QString journeyShotsFolder(const QString& name)
{
    const QString folder = QDir(qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath()))
                               .filePath(QStringLiteral("journey-shots/") + name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QString runJourneyProcess(const JourneyServer& server, const QString& folder, const QStringList& arguments, int timeoutMs)
{
    QFile serverFile(QDir(folder).filePath(QStringLiteral("server.json")));
    if (!serverFile.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + serverFile.fileName();
    serverFile.write(QJsonDocument(server.toJson()).toJson());
    serverFile.close();
    // Covers each return below, so the file stays until the child has ended or has failed to
    // start.
    auto forget = qScopeGuard([&] { serverFile.remove(); });

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(), arguments);
    if (!program.waitForStarted(10000))
        return program.errorString();
    if (!waitUntil([&] { return program.state() == QProcess::NotRunning; }, timeoutMs)) {
        program.kill();
        program.waitForFinished(5000);
        return QStringLiteral("the run did not end; pictures in ") + folder;
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return QStringLiteral("the run failed; pictures in ") + folder;
    return {};
}

QString runFreshJourney(const JourneyServer& server, const QString& language, const QString& name,
                        const QString& runArgument, const QStringList& more)
{
    // Stays in scope until runJourneyProcess has returned, so the profile is not deleted under a
    // running child.
    QTemporaryDir home;
    if (!home.isValid())
        return QStringLiteral("no temporary home");
    usePerUserFolders(home.path());
    // The child inherits this environment, so both variables are set before it starts. From
    // "zh_CN.UTF-8", LANG gets the whole string and LANGUAGE its first two letters, "zh".
    qputenv("LANG", language.toLatin1());
    qputenv("LANGUAGE", language.left(2).toLatin1());
    const QString folder = journeyShotsFolder(name);
    return runJourneyProcess(server, folder, QStringList{runArgument, folder} + more);
}

JourneyServer readJourneyServer(const QString& folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("server.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return JourneyServer::fromJson(QJsonDocument::fromJson(file.readAll()).object());
}

std::unique_ptr<ProgramInProcess> startInTheme(bool dark)
{
    auto program = std::make_unique<ProgramInProcess>();
    GlobalSettings::instance().theme.themeType = dark ? ThemeType::darkTheme : ThemeType::lightTheme;
    GlobalSettings::instance().saveThemeSettings();
    if (!program->start())
        return nullptr;
    return program;
}

void keepWhatFailed(WindowDriver& driver, const QString& folder)
{
    settledGrab(driver).save(QDir(folder).filePath(QStringLiteral("failed.png")), "PNG");
    // Reads today's log only, and prints its last 4000 bytes at most.
    QFile log(logFilePathFor(QDate::currentDate()));
    if (log.open(QIODevice::ReadOnly))
        qWarning().noquote() << "the log's end:\n" << QString::fromUtf8(log.readAll().right(4000));
}

} // namespace velorin::test
