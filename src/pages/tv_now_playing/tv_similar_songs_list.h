#pragma once

#include "database/song_row.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class SongSuggestions;

// The similar songs of the playing one as the TV row shows them: one QueueItem per card ("item"),
// from the app-wide suggestions (up to 20). A pressed card plays its song, after the current one
// when it was not queued.
class TvSimilarSongsList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* suggestions READ suggestionsObject WRITE setSuggestionsObject NOTIFY suggestionsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The row's selected card; back to 0 when the first song changes (a new playing song).
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
public:
    enum Role { ItemRole = Qt::UserRole + 1, TitleRole };

    explicit TvSimilarSongsList(QObject* parent = nullptr);

    QObject* suggestionsObject() const;
    void setSuggestionsObject(QObject* suggestions);
    int count() const { return int(m_songs.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void play(int index);
    void setSongs(const QList<SongRow>& songs);

signals:
    void suggestionsChanged();
    void countChanged();
    void currentIndexChanged();
    // A new first song: the row goes back to its start.
    void rewound();

private:
    void attach(SongSuggestions* suggestions);
    void reload();

    QPointer<SongSuggestions> m_suggestions;
    QMetaObject::Connection m_changed;
    QList<SongRow> m_songs;
    QString m_firstSongId;
    int m_current = 0;
};

} // namespace velorin
