/*
 * Runs a throwaway Supysonic server for integration tests. start() writes a configuration into a
 * temporary folder, generates tagged audio with sox and ffmpeg, registers the user and the library
 * through supysonic-cli, then launches the server and polls it until it answers. restart() builds
 * on the folder, environment, port and accounts that start() left behind, so it must come after a
 * successful start(). The steps report failure by returning false and leave the reason in m_error.
 */
#include "supysonic_server.h"

#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

namespace velorin::test {

namespace {

// Listening on port 0 makes the system choose an unused port. The probe closes when the function
// returns, which frees the number for the server. 0 means that the address could not be bound.
quint16 freePort(const QString& host)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(host), 0))
        return 0;
    return probe.serverPort();
}

} // namespace

// The folder exists from construction on, so libraryPath() can be used before start(), which
// checks that the folder was really created.
SupysonicServer::SupysonicServer() : m_folder(std::make_unique<QTemporaryDir>()) {}

// The process has to end before QTemporaryDir removes the folder with the database the server
// works on.
SupysonicServer::~SupysonicServer() { stop(); }

QString SupysonicServer::baseUrl() const { return QStringLiteral("http://%1:%2/").arg(m_host).arg(m_port); }

QString SupysonicServer::libraryPath() const { return m_folder->filePath(QStringLiteral("library")); }

// Runs a tool to its end and accepts only a normal exit with code 0. A program that cannot be
// started also lands in the failure branch, since waitForFinished returns false for it. Error
// output is merged in, so m_error shows what the tool complained about.
bool SupysonicServer::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setWorkingDirectory(m_folder->path());
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // This matters after a timeout, when the tool is still running. The second wait collects
        // it before its output is read.
        process.kill();
        process.waitForFinished(5000);
        m_error = program + QLatin1Char(' ') + arguments.join(u' ') + QStringLiteral(" failed: ")
            + QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

// The order of the steps matters: the configuration must lie in the working folder before
// supysonic-cli first runs, and the audio files must exist before the scan.
bool SupysonicServer::start(const QList<Track>& tracks, const QString& username, const QString& password)
{
    if (!m_folder->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Checked up front, so that a missing tool is named plainly instead of showing up as a failed
    // step later.
    for (const char* tool : {"supysonic-cli", "supysonic-server", "ffmpeg", "sox"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("missing tool: ") + QString::fromLatin1(tool);
            return false;
        }
    }
    const QDir root(m_folder->path());
    m_environment = QProcessEnvironment::systemEnvironment();
    // Nothing the server tries to fetch may leave the machine: a closed loopback port.
    const QString deadEnd = QStringLiteral("http://127.0.0.1:9");
    // Programs differ in which spelling they read, so both are set.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        m_environment.insert(QString::fromLatin1(name), deadEnd);
    m_environment.remove(QStringLiteral("no_proxy"));
    // Programs that find per-user files through HOME look in this folder and leave the developer's
    // own settings alone.
    m_environment.insert(QStringLiteral("HOME"), m_folder->path());

    QFile config(root.filePath(QStringLiteral("supysonic.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write supysonic.conf");
        return false;
    }
    config.write(QStringLiteral("[base]\ndatabase_uri = sqlite:///%1\n"
                                "[webapp]\ncache_dir = %2\n"
                                "[daemon]\nsocket = %3\nrun_watcher = no\n"
                                "[transcoding]\ntranscoder = ffmpeg -i %srcpath -f %outfmt -b:a %outratek -\n")
                     .arg(root.filePath(QStringLiteral("supysonic.db")), root.filePath(QStringLiteral("cache")),
                          root.filePath(QStringLiteral("daemon.sock")))
                     .toUtf8());
    // Closing flushes the text to disk, where the child processes read it.
    config.close();

    if (!writeTracks(tracks))
        return false;

    // The first failing command skips the rest and leaves its message in m_error. The library is
    // registered under the name lib, which the scan here and in restart() refers to. The scan gets
    // 120 seconds instead of the default 60.
    if (!run(QStringLiteral("supysonic-cli"), {QStringLiteral("user"), QStringLiteral("add"), username,
                                               QStringLiteral("-p"), password})
        || !run(QStringLiteral("supysonic-cli"), {QStringLiteral("user"), QStringLiteral("setroles"), QStringLiteral("-A"), username})
        || !run(QStringLiteral("supysonic-cli"), {QStringLiteral("folder"), QStringLiteral("add"), QStringLiteral("lib"), libraryPath()})
        || !run(QStringLiteral("supysonic-cli"), {QStringLiteral("folder"), QStringLiteral("scan"), QStringLiteral("lib")}, 120000))
        return false;

    // Chosen once and kept, so baseUrl() stays the same across restart().
    m_port = freePort(m_host);
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    return serve(username, password);
}

// Makes each file in two steps: sox writes a sine tone to a scratch WAV, then ffmpeg encodes it
// with the tags into the format that the target's extension implies. The scratch file is
// overwritten for each track.
bool SupysonicServer::writeTracks(const QList<Track>& tracks)
{
    const QDir root(m_folder->path());
    for (const Track& track : tracks) {
        const QString target = QDir(libraryPath()).filePath(track.file);
        QDir().mkpath(QFileInfo(target).path());
        const QString tone = root.filePath(QStringLiteral("tone.wav"));
        // The pitch follows the track number: track 1 sounds at 350 Hz and track 2 at 400 Hz, so
        // the songs of one album differ in content too.
        if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                         QStringLiteral("-c"), QStringLiteral("1"), tone, QStringLiteral("synth"),
                                         QString::number(track.seconds), QStringLiteral("sine"), QString::number(300 + 50 * track.track)}))
            return false;
        QStringList encode{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), tone,
                           QStringLiteral("-metadata"), QStringLiteral("title=") + track.title, QStringLiteral("-metadata"),
                           QStringLiteral("artist=") + track.artist, QStringLiteral("-metadata"),
                           QStringLiteral("album=") + track.album, QStringLiteral("-metadata"),
                           QStringLiteral("track=") + QString::number(track.track)};
        if (track.year > 0)
            encode << QStringLiteral("-metadata") << QStringLiteral("date=") + QString::number(track.year);
        if (!track.genre.isEmpty())
            encode << QStringLiteral("-metadata") << QStringLiteral("genre=") + track.genre;
        // The target goes last because ffmpeg applies options to the file named after them.
        if (!run(QStringLiteral("ffmpeg"), encode << target))
            return false;
        if (!track.lyrics.isEmpty()) {
            // The text file takes the track's name without its last suffix, so 01.mp3 gets 01.txt
            // in the same folder.
            QFile lyrics(QDir(QFileInfo(target).path()).filePath(QFileInfo(target).completeBaseName() + QStringLiteral(".txt")));
            if (!lyrics.open(QIODevice::WriteOnly) || lyrics.write(track.lyrics.toUtf8()) < 0) {
                m_error = QStringLiteral("cannot write the lyrics of ") + track.file;
                return false;
            }
        }
        // There is one cover for each folder. The second track of an album finds the file already
        // there and skips the ffmpeg run, which draws a single red frame of 64 by 64 pixels.
        const QString cover = QDir(QFileInfo(target).path()).filePath(QStringLiteral("cover.jpg"));
        if (track.cover && !QFileInfo::exists(cover)
            && !run(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                               QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                               QStringLiteral("color=c=red:s=64x64"), QStringLiteral("-frames:v"),
                                               QStringLiteral("1"), cover}))
            return false;
    }

    return true;
}

// The last step of both start() and restart(). It needs m_port and m_environment to be set, and
// runs in the folder that holds supysonic.conf.
bool SupysonicServer::serve(const QString& username, const QString& password)
{
    m_server = std::make_unique<QProcess>();
    m_server->setWorkingDirectory(m_folder->path());
    m_server->setProcessEnvironment(m_environment);
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->start(QStringLiteral("supysonic-server"),
                    {QStringLiteral("--server"), QStringLiteral("waitress"), QStringLiteral("--host"),
                     m_host, QStringLiteral("--port"), QString::number(m_port)});
    // This only shows that the process was launched. Whether it answers requests is settled by the
    // polling below.
    if (!m_server->waitForStarted(10000)) {
        m_error = QStringLiteral("supysonic-server did not start");
        return false;
    }
    return waitUntilServing(username, password, 30000);
}

// The user and the folder are still registered in the database, so new files only need a scan. The
// server is down while the scan writes, and stays down if a step fails.
bool SupysonicServer::restart(const QList<Track>& added, const QString& username, const QString& password)
{
    stop();
    if (!writeTracks(added)
        || !run(QStringLiteral("supysonic-cli"), {QStringLiteral("folder"), QStringLiteral("scan"), QStringLiteral("lib")}, 120000))
        return false;
    return serve(username, password);
}

// Pings with the real credentials until the answer says ok, so success also proves that the
// account works. The nested event loops need a QCoreApplication in the calling process.
bool SupysonicServer::waitUntilServing(const QString& username, const QString& password, int timeoutMs)
{
    QNetworkAccessManager network;
    // The ping must go straight to the local server whatever proxy the test process uses.
    network.setProxy(QNetworkProxy::NoProxy);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // A server that exits early is reported at once with its output instead of after the full
        // timeout. The event loops below let QProcess notice the exit.
        if (m_server->state() != QProcess::Running) {
            m_error = QStringLiteral("supysonic-server ended: ") + QString::fromUtf8(m_server->readAll());
            return false;
        }
        QUrl url(baseUrl() + QStringLiteral("rest/ping.view"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("u"), username);
        query.addQueryItem(QStringLiteral("p"), password);
        query.addQueryItem(QStringLiteral("v"), QStringLiteral("1.15.0"));
        query.addQueryItem(QStringLiteral("c"), QStringLiteral("probe"));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setTransferTimeout(2000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A backstop behind the transfer timeout of 2 seconds: the loop ends after 3 seconds even
        // if finished never arrives.
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        // The body has to be checked because Subsonic reports errors, such as a wrong password,
        // inside an HTTP 200 answer.
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError
            && reply->readAll().contains("status=\"ok\""))
            return true;
        reply->abort();
        // Pausing in an event loop and not in a sleep keeps process events flowing between
        // attempts.
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    m_error = QStringLiteral("supysonic-server did not answer rest/ping.view in time: ") + QString::fromUtf8(m_server->readAll());
    return false;
}

// Asks the process to end and kills it if it is still there after 5 seconds. Calling this again,
// or without a server, does nothing, so the destructor may follow an explicit stop().
void SupysonicServer::stop()
{
    if (!m_server)
        return;
    if (m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
    m_server.reset();
}

QJsonObject SupysonicServer::musicServerRecord(const QString& username, const QString& password) const
{
    return musicServerRecord(baseUrl(), username, password);
}

// Needs no running instance: it builds a configuration with a single server and passes that
// server's id as the current one.
QJsonObject SupysonicServer::musicServerRecord(const QString& baseUrl, const QString& username, const QString& password)
{
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = username;
    credentials->password = password;
    auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{baseUrl, true}}, {credentials});
    MusicServiceConfig::Identity identity{"dev-1", "Velorin", "0.1.0", "desk", "Linux", "desk"};
    MusicServiceConfig config(identity, server->id(), {server});
    return config.toJson(JsonForm::stored);
}

} // namespace velorin::test
