#pragma once

#include "model/genre.h"
#include "server/music_service.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QRandomGenerator>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velorin {

// What the genres page reads and calls around it; the defaults are the program's own.
struct GenresPageEnvironment {
    std::function<std::shared_ptr<MusicService>()> currentServer;
    // The server's genres; failures are raised.
    std::function<QCoro::Task<QList<Genre>>(std::shared_ptr<MusicService>)> genres;
    std::function<void(const QString& routeName, const QVariant& extra)> pushNamed;
    std::function<bool()> dark;

    static GenresPageEnvironment programDefaults();
};

// The genres page: the server's genres as coloured tiles, asked anew at every opening. A tap
// opens the albums of the genre (Jellyfin, Plex) or its detail page (the other kinds).
class GenresPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // { title, colorA, colorB } per genre.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY tilesChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY tilesChanged)
    Q_PROPERTY(int focusedIndex READ focusedIndex WRITE setFocusedIndex NOTIFY focusedIndexChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    static constexpr double kMinCell = 160;
    static constexpr double kCellHeight = 80;

    explicit GenresPageController(QObject* parent = nullptr);
    GenresPageController(GenresPageEnvironment environment, QObject* parent = nullptr);

    const QList<Genre>& genres() const { return m_genres; }
    QVariantList tiles() const;
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    int focusedIndex() const { return m_focusedIndex; }
    void setFocusedIndex(int index);
    static QString title();

    // floor(W / 160) columns (at least one), each W / n wide.
    Q_INVOKABLE static int columns(double width);
    Q_INVOKABLE static double cellWidth(double width);
    // Each channel 0..99, 120..219 in the light theme; opaque.
    static QColor randomGenreColor(bool dark, QRandomGenerator& random);
    // The gradient's far colour: lightness 0.2 lower when above 0.5, else 0.2 higher.
    static QColor shiftedLightness(const QColor& color);

    Q_INVOKABLE void start();
    QCoro::Task<> loadGenres();
    Q_INVOKABLE void openGenre(int index);

signals:
    void tilesChanged();
    void focusedIndexChanged();

private:
    GenresPageEnvironment m_env;
    QList<Genre> m_genres;
    QList<QPair<QColor, QColor>> m_gradients;
    bool m_loading = false;
    bool m_failed = false;
    bool m_started = false;
    int m_focusedIndex = -1;
};

} // namespace velorin
