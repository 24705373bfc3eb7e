/*
 * Asks the current server for its genres once per controller and turns them into tiles with a
 * random two-colour gradient. start() launches loadGenres(), which fills the genre list and the
 * gradient list side by side, so one index serves both; tiles() joins them for QML and openGenre()
 * uses the same index to choose a route. Server, theme and routing are reached through the
 * environment's callables, where an empty one means no server, the light theme or no navigation.
 * Loading and failure share one change signal with the tiles, so the flags are set before it is
 * emitted.
 */
#include "pages/genres/genres_page_controller.h"

#include "app/router/app_router.h"
#include "app/theme/app_theme.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/task.h"
#include "components/texts/app_texts.h"
#include "server/music_service_manager.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velorin {

GenresPageEnvironment GenresPageEnvironment::programDefaults()
{
    GenresPageEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    env.genres = [](std::shared_ptr<MusicService> server) { return server->getGenres(); };
    env.pushNamed = [](const QString& name, const QVariant& extra) { AppRouter::instance().pushNamed(name, {}, {}, extra); };
    env.dark = [] { return AppTheme::instance().dark(); };
    return env;
}

GenresPageController::GenresPageController(QObject* parent)
    : GenresPageController(GenresPageEnvironment::programDefaults(), parent)
{
}

GenresPageController::GenresPageController(GenresPageEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
}

QString GenresPageController::title() { return AppTexts::chinese() ? QStringLiteral("流派") : QStringLiteral("Genres"); }

QVariantList GenresPageController::tiles() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_genres.size(); ++i) {
        const QString title = m_genres.at(i).title;
        // The placeholder is for display; openGenre() still hands over the genre with its empty
        // title.
        out << QVariantMap{{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Unknown Genre") : title},
                           {QStringLiteral("colorA"), m_gradients.value(i).first},
                           {QStringLiteral("colorB"), m_gradients.value(i).second}};
    }
    return out;
}

void GenresPageController::setFocusedIndex(int index)
{
    // losing the focus keeps the last tile marked
    if (index < 0 || index == m_focusedIndex)
        return;
    m_focusedIndex = index;
    emit focusedIndexChanged();
}

int GenresPageController::columns(double width)
{
    // Truncation gives the floor: a width of 500 is 3.125 cells, so three columns of about 166.7
    // each. A width of 100 would give zero, and the lower bound of one keeps cellWidth() from
    // dividing by zero.
    return std::max(1, int(width / kMinCell));
}

double GenresPageController::cellWidth(double width)
{
    return width / columns(width);
}

QColor GenresPageController::randomGenreColor(bool dark, QRandomGenerator& random)
{
    // Dark colours reach a lightness of at most 198/510, about 0.39, so shiftedLightness()
    // brightens every one of them. Light ones run from about 0.47 to 0.86 and can go either way.
    const int offset = dark ? 0 : 120;
    const int red = int(random.bounded(100)) + offset;
    const int green = int(random.bounded(100)) + offset;
    const int blue = int(random.bounded(100)) + offset;
    return QColor(red, green, blue, 255);
}

QColor GenresPageController::shiftedLightness(const QColor& color)
{
    const QColor hsl = color.toHsl();
    // from the channels themselves: QColor keeps HSL in steps that miss 0.5 exactly
    const int most = std::max({color.red(), color.green(), color.blue()});
    const int least = std::min({color.red(), color.green(), color.blue()});
    // HSL lightness is the mean of the largest and smallest channel on a 0..1 scale, hence 2 *
    // 255. For (200, 150, 130) it is 330/510, about 0.65, and drops to 0.45; for (40, 90, 10) it
    // is 100/510, about 0.20, and rises to 0.40. A sum of 255 is exactly 0.5 and goes up.
    const double lightness = (most + least) / 510.0;
    const double shifted = std::clamp(lightness > 0.5 ? lightness - 0.2 : lightness + 0.2, 0.0, 1.0);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(shifted), 1.0f).toRgb();
}

void GenresPageController::start()
{
    if (m_started)
        return;
    // Never reset, so a second start() on this controller does nothing, even after a failed load.
    m_started = true;
    spawn(loadGenres(), QStringLiteral("加载流派"));
}

QCoro::Task<> GenresPageController::loadGenres()
{
    // The coroutine holds its own shared pointer, so the server outlives the request even if
    // another becomes current.
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    if (!server || !m_env.genres)
        co_return;
    // The page can close during the request; members may be touched after the await only once this
    // pointer has been checked.
    QPointer<GenresPageController> self(this);
    const bool dark = m_env.dark ? m_env.dark() : false;
    m_loading = true;
    m_failed = false;
    emit tilesChanged();
    QList<Genre> answer;
    bool failed = false;
    try {
        answer = co_await m_env.genres(server);
    } catch (...) {
        // the footer says so instead of loading for ever
        logError(QStringLiteral("加载流派失败: ") + exceptionText(std::current_exception()));
        failed = true;
    }
    if (!self)
        co_return;
    QRandomGenerator random(QRandomGenerator::global()->generate());
    // After a failure the answer is still empty, so the tiles of an earlier load are removed too.
    m_genres = std::move(answer);
    m_gradients.clear();
    for (qsizetype i = 0; i < m_genres.size(); ++i) {
        const QColor first = randomGenreColor(dark, random);
        m_gradients.append({first, shiftedLightness(first)});
    }
    m_loading = false;
    m_failed = failed;
    emit tilesChanged();
}

void GenresPageController::openGenre(int index)
{
    if (index < 0 || index >= m_genres.size() || !m_env.pushNamed)
        return;
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    // Without a current server the kind falls back to subsonic, which leads to the genre detail
    // route.
    const MusicServerType kind = server ? server->server().serverType : MusicServerType::subsonic;
    const QVariant extra = m_genres.at(index).toJson().toVariantMap();
    if (kind == MusicServerType::jellyfin || kind == MusicServerType::plex)
        m_env.pushNamed(QStringLiteral("albums"), extra);
    else
        m_env.pushNamed(QStringLiteral("genresDetail"), extra);
}

} // namespace velorin
