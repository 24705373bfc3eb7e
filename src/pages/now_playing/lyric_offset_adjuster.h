#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class PlayerService;

// The lyric offset panel's state: the offset of the playing song (a positive offset makes lines
// come earlier) and whether the panel is open. The arrows change the playing queue item's
// offset in memory; only "done" stores it for the song.
class LyricOffsetAdjuster : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the now-playing model")
    Q_PROPERTY(int offsetMs READ offsetMs NOTIFY offsetChanged)
    Q_PROPERTY(QString label READ label NOTIFY offsetChanged)
    Q_PROPERTY(bool adjusting READ adjusting WRITE setAdjusting NOTIFY adjustingChanged)
public:
    // Stores a song's offset by its row key; default: the database's local_song.
    using StoreOffset = std::function<QCoro::Task<>(QString songKey, int offsetMs)>;
    // Puts text on the clipboard with its toast; default: the system clipboard and "Copy Success".
    using CopyText = std::function<void(const QString&)>;

    LyricOffsetAdjuster(PlayerService& player, StoreOffset store = {}, CopyText copy = {}, QObject* parent = nullptr);

    int offsetMs() const { return m_offsetMs; }
    QString label() const;
    bool adjusting() const { return m_adjusting; }
    void setAdjusting(bool adjusting);
    // From the new playing item, or 0 without one.
    void resetFrom(int offsetMs);

    Q_INVOKABLE void earlier();   // the up arrow: -500 ms
    Q_INVOKABLE void later();     // the down arrow: +500 ms
    Q_INVOKABLE void reset();
    // Closes the panel and stores the offset for the playing song.
    Q_INVOKABLE void done();
    // Closes the panel and copies the playing song's lyric with the offset baked in.
    Q_INVOKABLE void copyLyrics();
    // The audio position of a line stamped `lineMs`, and its "mm:ss" text.
    Q_INVOKABLE double seekTarget(double lineMs) const;
    Q_INVOKABLE QString seekTargetText(double lineMs) const;
    Q_INVOKABLE double readerPosition(double positionMs) const;

    // The task behind done() and copyLyrics(), for callers that wait.
    QCoro::Task<> store();
    QCoro::Task<> copy();

signals:
    void offsetChanged();
    void adjustingChanged();

private:
    void setOffset(int offsetMs);

    PlayerService& m_player;
    StoreOffset m_store;
    CopyText m_copy;
    int m_offsetMs = 0;
    bool m_adjusting = false;
};

// Puts the text on the clipboard and says "Copy Success".
void copyToClipboard(const QString& text);

} // namespace velorin
