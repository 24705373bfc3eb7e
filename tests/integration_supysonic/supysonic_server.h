#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace velorin::test {

// A real supysonic on 127.0.0.1 (or the address given) at a port the system picked, over a small generated library,
// with its own database, cache and working folder that go away with it. Outgoing HTTP of the
// server goes to a closed loopback port.
class SupysonicServer {
public:
    struct Track {
        QString file;   // relative to the library folder
        QString title;
        QString artist;
        QString album;
        int track = 1;
        int year = 0;          // 0: no year tag
        bool cover = false;    // a cover picture beside the file
        int seconds = 1;       // length of the generated tone
        QString genre;         // empty: no genre tag
        QString lyrics;        // non-empty: a text file beside the track, the lyric the server serves
    };

    SupysonicServer();
    ~SupysonicServer();

    // The address it listens on, before start; 127.0.0.1 unless set.
    void setHost(const QString& address) { m_host = address; }

    // Generates the library, registers the user and the folder, scans and starts the server;
    // false with `error()` filled when any step fails.
    bool start(const QList<Track>& tracks, const QString& username, const QString& password);
    void stop();
    // Serves again at the same address after adding these tracks to the library and rescanning.
    bool restart(const QList<Track>& added, const QString& username, const QString& password);

    QString baseUrl() const;  // with the trailing "/"
    // The stored "music_server" record with this server as the one current server.
    QJsonObject musicServerRecord(const QString& username, const QString& password) const;
    // The same for a server at `baseUrl`, in the profile of the process that calls it.
    static QJsonObject musicServerRecord(const QString& baseUrl, const QString& username, const QString& password);
    QString libraryPath() const;
    QString error() const { return m_error; }

private:
    bool writeTracks(const QList<Track>& tracks);
    bool serve(const QString& username, const QString& password);
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 60000);
    bool waitUntilServing(const QString& username, const QString& password, int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_server;
    QProcessEnvironment m_environment;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    QString m_error;
};

} // namespace velorin::test
