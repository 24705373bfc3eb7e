#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The colour helpers of the player views for QML.
class PlayerColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The colour at another HSL lightness (fadedTextColor).
    Q_INVOKABLE static QColor faded(const QColor& color, double lightness = 0.8);
    // The lyric look of the theme settings: the other lines' size, the current line's colour
    // (the theme's primary colour when none is set) and whether lines are centred.
    Q_INVOKABLE static double lyricTextSize();
    Q_INVOKABLE static QColor currentLyricColor(const QColor& primary);
    Q_INVOKABLE static bool lyricCentred();
    Q_INVOKABLE static void logSeekFromLyrics(double targetMs);
    // The volume pill's percentage for a filled width.
    Q_INVOKABLE static int volumePercent(double width);
};

} // namespace velorin
