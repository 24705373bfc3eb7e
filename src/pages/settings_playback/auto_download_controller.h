#pragma once

#include "database/song_list_row.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

// The auto-download page: which lists are downloaded after start-up, and in which quality.
class AutoDownloadController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // { key, label, icon, on } in the page's order.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QVariantList qualities READ qualities NOTIFY changed)
public:
    using LoadPlaylists = std::function<QCoro::Task<QList<SongListRow>>()>;

    // Loads the current server's playlists at once (the program's loader when none is given).
    explicit AutoDownloadController(QObject* parent = nullptr);
    AutoDownloadController(LoadPlaylists load, QObject* parent = nullptr);

    static QVariantMap texts();
    QVariantList options() const;
    QVariantList qualities() const;

    Q_INVOKABLE void setOption(const QString& key, bool on);
    Q_INVOKABLE void chooseQuality(int quality);

signals:
    void changed();

private:
    QCoro::Task<> load(LoadPlaylists load);

    QList<SongListRow> m_playlists;
};

} // namespace velorin
