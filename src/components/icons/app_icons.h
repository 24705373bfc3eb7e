#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The glyphs the controls draw, from the Material Icons font (Debian fonts-material-design-icons-iconfont).
// Every code point the program uses is in the one table of app_icons.cpp.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString checkCircle READ checkCircle CONSTANT)
    Q_PROPERTY(QString warning READ warning CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(QString info READ info CONSTANT)
    Q_PROPERTY(QString errorOutline READ errorOutline CONSTANT)
    Q_PROPERTY(QString emptyList READ emptyList CONSTANT)
public:
    using QObject::QObject;

    static QString fontFamily();
    // The glyph of a name in the table; empty for a name it does not hold.
    Q_INVOKABLE static QString glyph(const QString& name);

    static QString checkCircle() { return glyph(QStringLiteral("check_circle")); }
    static QString warning() { return glyph(QStringLiteral("warning")); }
    static QString error() { return glyph(QStringLiteral("error")); }
    static QString info() { return glyph(QStringLiteral("info")); }
    static QString errorOutline() { return glyph(QStringLiteral("error_outline")); }
    static QString emptyList() { return glyph(QStringLiteral("emptyList")); }
};

} // namespace velorin
