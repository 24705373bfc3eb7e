#pragma once

#include "settings/server_enums.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The program's own pictures, compiled in from assets/: each as a resource file (":/assets/...")
// for C++ and as a "qrc:" address for QML.
namespace pictures {
inline constexpr const char* appIcon = ":/assets/icons/app_icon.svg";
// The mark without its tile, for boxes that draw their own ground.
inline constexpr const char* appMark = ":/assets/icons/app_icon_foreground.svg";
inline constexpr const char* defaultAlbum = ":/assets/images/default_album.svg";
inline constexpr const char* background = ":/assets/images/background.svg";
// The record laid over the turning cover of the now-playing page; its centre is clear.
inline constexpr const char* albumDisc = ":/assets/images/album_disc.svg";
// An artist without a picture of their own.
inline constexpr const char* artistPlaceholder = ":/assets/images/album03.svg";
} // namespace pictures

// The address QML loads a resource file by.
QUrl pictureUrl(const QString& file);

// The mark of a kind of server.
QString serverKindLogoFile(MusicServerType kind);

// A picture of the TV layout by its short name ("settings" for tv_settings_decoration), or one
// of the TV home's tiles ("suggestion_background"); empty when the program has no such picture.
QString tvDecorationFile(const QString& name);
QString tvHomeTileFile(const QString& name);

// The program's icon at the sizes trays, task bars and window managers ask for.
QIcon appIcon();

// The pictures for QML.
class AppPictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl appIcon READ appIconUrl CONSTANT)
    Q_PROPERTY(QUrl appMark READ appMarkUrl CONSTANT)
    Q_PROPERTY(QUrl defaultAlbum READ defaultAlbumUrl CONSTANT)
    Q_PROPERTY(QUrl albumDisc READ albumDiscUrl CONSTANT)
    Q_PROPERTY(QUrl artistPlaceholder READ artistPlaceholderUrl CONSTANT)
public:
    using QObject::QObject;

    static QUrl appIconUrl() { return pictureUrl(QString::fromLatin1(pictures::appIcon)); }
    static QUrl appMarkUrl() { return pictureUrl(QString::fromLatin1(pictures::appMark)); }
    static QUrl defaultAlbumUrl() { return pictureUrl(QString::fromLatin1(pictures::defaultAlbum)); }
    static QUrl albumDiscUrl() { return pictureUrl(QString::fromLatin1(pictures::albumDisc)); }
    static QUrl artistPlaceholderUrl() { return pictureUrl(QString::fromLatin1(pictures::artistPlaceholder)); }
    // An index of MusicServerType; an empty address for none.
    Q_INVOKABLE static QUrl serverKindLogo(int kind);
    Q_INVOKABLE static QUrl tvDecoration(const QString& name);
    // One of these pictures cut to fill the Image's sourceSize with rounded corners (`radius` in
    // pixels of that size), through the cover image provider: the toolkit has no cheap rounded clip.
    Q_INVOKABLE static QString rounded(const QUrl& picture, double radius);
    // A picture of these or a file ("file:" address) cut to fill the Image's sourceSize, blurred
    // there by a Gaussian of `sigma` and its corners rounded by `radius` (both in pixels of that
    // size), decoded and drawn off the UI thread; empty for any other address.
    Q_INVOKABLE static QString blurred(const QUrl& picture, double sigma, double radius);
};

} // namespace velorin
