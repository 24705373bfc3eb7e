/*
 * Maps names and server kinds to compiled-in resource files, and those files to addresses QML can
 * load. The file functions give paths beginning with ":/", which pictureUrl() turns into "qrc:/"
 * addresses. rounded() and blurred() build a cover image provider address whose query carries the
 * radius and the blur, so they draw nothing themselves; appIcon() does draw, rendering the SVG
 * into a set of pixmaps.
 */
#include "app/pictures/app_pictures.h"

#include "app/covers/cover_image_provider.h"
#include "base/logging.h"
#include "model/enum_meta.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

namespace velorin {

namespace {

// A name a page asks for that the program does not ship is a fault of the page: say so once.
QString shipped(const QString& file)
{
    if (QFile::exists(file))
        return file;
    logWarning(QStringLiteral("缺少图片: ") + file);
    return {};
}

} // namespace

QUrl pictureUrl(const QString& file)
{
    // An empty name has to stay an empty address; with the prefix it would become a bare "qrc".
    if (file.isEmpty())
        return {};
    return QUrl(QStringLiteral("qrc") + file);
}

QString serverKindLogoFile(MusicServerType kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. A value outside the enum reaches the empty result below.
    switch (kind) {
    case MusicServerType::subsonic: return QStringLiteral(":/assets/images/subsonic_logo.svg");
    case MusicServerType::navidrome: return QStringLiteral(":/assets/images/navidrome_logo.svg");
    case MusicServerType::jellyfin: return QStringLiteral(":/assets/images/jellyfin_logo.svg");
    case MusicServerType::emby: return QStringLiteral(":/assets/images/emby_logo.svg");
    case MusicServerType::audioStation: return QStringLiteral(":/assets/images/audio_station_logo.svg");
    case MusicServerType::plex: return QStringLiteral(":/assets/images/plex_logo.svg");
    }
    return {};
}

QString tvDecorationFile(const QString& name)
{
    return shipped(QStringLiteral(":/assets/images/tv/tv_%1_decoration.svg").arg(name));
}

QString tvHomeTileFile(const QString& name)
{
    return shipped(QStringLiteral(":/assets/images/%1.svg").arg(name));
}

QIcon appIcon()
{
    QSvgRenderer svg(QString::fromLatin1(pictures::appIcon));
    QIcon icon;
    // Each size is rendered from the vector itself, so none is a scaled copy of another.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QUrl AppPictures::serverKindLogo(int kind)
{
    // Checked before the conversion, since QML can pass any integer.
    if (!isValidEnumIndex<MusicServerType>(kind))
        return {};
    return pictureUrl(serverKindLogoFile(enumFromIndex<MusicServerType>(kind)));
}

QUrl AppPictures::tvDecoration(const QString& name) { return pictureUrl(tvDecorationFile(name)); }

QString AppPictures::rounded(const QUrl& picture, double radius)
{
    if (picture.scheme() != QLatin1String("qrc"))
        return {};
    // The path of "qrc:/assets/a.svg" is "/assets/a.svg", and the colon makes it the resource file
    // ":/assets/a.svg" again. With 0.0 as the first argument, std::max gives 0 for a negative
    // radius and for NaN; swapped, it would let NaN through.
    return CoverImageProvider::sourceFor(QLatin1Char(':') + picture.path()) + QStringLiteral("?r=")
        + QString::number(std::max(0.0, radius));
}

QString AppPictures::blurred(const QUrl& picture, double sigma, double radius)
{
    // An empty file name stands for a picture that is not a local file, and then only a "qrc"
    // address is accepted.
    const QString file = picture.isLocalFile() ? picture.toLocalFile() : QString();
    if (file.isEmpty() && picture.scheme() != QLatin1String("qrc"))
        return {};
    // A radius of 12 and a sigma of 20 end the address with "?r=12&b=20". A negative or non-finite
    // sigma becomes 0.
    return CoverImageProvider::sourceFor(file.isEmpty() ? QLatin1Char(':') + picture.path() : file)
        + QStringLiteral("?r=%1&b=%2").arg(std::max(0.0, radius)).arg(std::isfinite(sigma) ? std::max(0.0, sigma) : 0.0);
}

} // namespace velorin
