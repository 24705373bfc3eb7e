#pragma once

#include "database/song_row.h"
#include "lyrics/custom_lyric_api.h"
#include "lyrics/lyric_search.h"
#include "player/queue_item.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicService;

// What the switch-lyrics dialog reads and calls.
struct SwitchLyricsEnvironment {
    std::function<std::shared_ptr<MusicService>()> server;
    std::function<CustomApiSettings()> settings;
    std::function<QCoro::Task<std::optional<SongRow>>(std::shared_ptr<MusicService>, QString itemId)> loadSong;
    std::function<QCoro::Task<LyricSearchResult>(SongRow, LyricSearchOptions)> search;
    std::function<QCoro::Task<>(LocalSongRow)> saveLocal;
    std::function<QCoro::Task<bool>(QString url, std::optional<QString> auth, LyricConfirmation)> confirm;
    // The queue's current item takes the new lyric when it is the dialog's song.
    std::function<void(const QueueItem&)> updatePlaying;
    std::function<std::optional<QueueItem>()> playing;

    static SwitchLyricsEnvironment programDefaults();
};
SwitchLyricsEnvironment& switchLyricsEnvironment();

// The dialog's state: its song, the search fields, the candidates and the chosen one.
class SwitchLyricsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ itemVariant WRITE setItemVariant NOTIFY itemChanged)
    Q_PROPERTY(QString songTitle READ songTitle NOTIFY itemChanged)
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY fieldsChanged)
    Q_PROPERTY(QString artistText READ artistText WRITE setArtistText NOTIFY fieldsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY resultsChanged)
    // {title, artist, main, translation}
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY resultsChanged)
    Q_PROPERTY(bool customSourceAvailable READ customSourceAvailable NOTIFY resultsChanged)
    Q_PROPERTY(QString switchSourceText READ switchSourceText NOTIFY resultsChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit SwitchLyricsController(QObject* parent = nullptr);
    SwitchLyricsController(SwitchLyricsEnvironment env, QObject* parent = nullptr);

    QVariant itemVariant() const;
    void setItemVariant(const QVariant& item);
    void setItem(const QueueItem& item);
    QString songTitle() const { return m_item ? m_item->title : QString(); }
    QString titleText() const { return m_title; }
    void setTitleText(const QString& text);
    QString artistText() const { return m_artist; }
    void setArtistText(const QString& text);
    bool loading() const { return m_loading; }
    QVariantList results() const;
    const QList<LyricsInfo>& candidates() const { return m_results; }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    std::optional<DataSourceType> source() const { return m_source; }
    bool customSourceAvailable() const;
    QString switchSourceText() const;
    static QVariantMap texts();

    // Whether the dialog's song is the one playing: its preview follows the playback then.
    Q_INVOKABLE bool isPlayingSong() const;

    Q_INVOKABLE void search();
    Q_INVOKABLE void switchSource();
    // "Save": the selected candidate; answers whether the dialog may close.
    Q_INVOKABLE bool save();
    // "Disable current song's lyrics".
    Q_INVOKABLE void disableLyrics();

    QCoro::Task<> searchRun();
    // Stores the text (or "No lyrics") as the song's saved lyric and confirms it where configured.
    QCoro::Task<> applyChosenLyric(std::optional<QString> text, std::optional<QString> candidateId);

signals:
    void itemChanged();
    void fieldsChanged();
    void resultsChanged();

private:
    SwitchLyricsEnvironment m_env;
    std::optional<QueueItem> m_item;
    QString m_title;
    QString m_artist;
    bool m_loading = false;
    QList<LyricsInfo> m_results;
    int m_selected = 0;
    std::optional<DataSourceType> m_source;
};

} // namespace velorin
