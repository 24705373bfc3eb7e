#pragma once

#include "database/song_row.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

class SongSuggestions;

// The suggestion panel of the now-playing views: the songs like the playing one (the first 3)
// and its artists' best rated ones (the first 10), each {title, subtitle, cover, queued}. A tap
// plays the song where it stands in the queue, after the current one when it was not queued.
class SimilarSongsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app-wide suggestions unless a page hands in its own.
    Q_PROPERTY(QObject* suggestions READ suggestionsObject WRITE setSuggestionsObject NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList hotRows READ hotRows NOTIFY changed)
    // Audio Station has no similar songs to offer.
    Q_PROPERTY(bool showSimilar READ showSimilar NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString similarTitle READ similarTitle CONSTANT)
    Q_PROPERTY(QString hotTitle READ hotTitle CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    explicit SimilarSongsController(QObject* parent = nullptr);

    QObject* suggestionsObject() const;
    void setSuggestionsObject(QObject* suggestions);
    QVariantList rows() const;
    QVariantList hotRows() const;
    bool showSimilar() const;
    bool loading() const;
    static QString emptyText();
    static QString similarTitle();
    static QString hotTitle();

    Q_INVOKABLE void play(int index);
    Q_INVOKABLE void queueNext(int index);
    Q_INVOKABLE void playHot(int index);
    Q_INVOKABLE void queueHot(int index);

signals:
    void changed();

private:
    void attach(SongSuggestions* suggestions);
    QVariantList rowsOf(const QList<SongRow>& songs, int limit) const;
    std::optional<SongRow> similarAt(int index) const;
    std::optional<SongRow> hotAt(int index) const;

    QPointer<SongSuggestions> m_suggestions;
    QMetaObject::Connection m_changed;
};

} // namespace velorin
