#pragma once

#include "pages/lists/song_list_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class SongSuggestions;

// The similar-songs panel of the now-playing suggestion tab: the songs like the playing one,
// each {title, subtitle}, and a tap that plays them from that song.
class SimilarSongsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app-wide suggestions unless a page hands in its own.
    Q_PROPERTY(QObject* suggestions READ suggestionsObject WRITE setSuggestionsObject NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    explicit SimilarSongsController(QObject* parent = nullptr);

    QObject* suggestionsObject() const;
    void setSuggestionsObject(QObject* suggestions);
    QVariantList rows() const;
    bool loading() const;
    static QString emptyText();

    Q_INVOKABLE void play(int index);

signals:
    void changed();

private:
    void attach(SongSuggestions* suggestions);

    QPointer<SongSuggestions> m_suggestions;
    QMetaObject::Connection m_changed;
    QPointer<SongListController> m_playList;
};

} // namespace velorin
