/*
 * Declares a stateless QML singleton of texts. Fixed texts are properties backed by static
 * getters; texts that depend on a value are invokable functions taking it as argument. The
 * properties are CONSTANT and have no change signal, so a QML binding keeps the text it read until
 * something else makes it evaluate again. A new fixed text needs a Q_PROPERTY line, a getter here
 * and its two literals in the source file.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The English and Chinese texts of the player views, by the locale in force when read.
class PlayerTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString connectYourMusic READ connectYourMusic CONSTANT)
    Q_PROPERTY(QString songName READ songName CONSTANT)
    Q_PROPERTY(QString artistName READ artistName CONSTANT)
    Q_PROPERTY(QString playQueue READ playQueue CONSTANT)
    Q_PROPERTY(QString sleepHeader READ sleepHeader CONSTANT)
    Q_PROPERTY(QString stopWhenSongEnds READ stopWhenSongEnds CONSTANT)
    Q_PROPERTY(QString isCounting READ isCounting CONSTANT)
    Q_PROPERTY(QString yes READ yes CONSTANT)
    Q_PROPERTY(QString no READ no CONSTANT)
    Q_PROPERTY(QString speed READ speed CONSTANT)
    Q_PROPERTY(QString noLyrics READ noLyrics CONSTANT)
    Q_PROPERTY(QString adjustLyrics READ adjustLyrics CONSTANT)
    Q_PROPERTY(QString switchLyrics READ switchLyrics CONSTANT)
    Q_PROPERTY(QString suggestion READ suggestion CONSTANT)
    Q_PROPERTY(QString song READ song CONSTANT)
    Q_PROPERTY(QString lyrics READ lyrics CONSTANT)
    Q_PROPERTY(QString transcodingShort READ transcodingShort CONSTANT)
    Q_PROPERTY(QString timer READ timer CONSTANT)
public:
    using QObject::QObject;

    // These getters are not invokable: QML reads them as properties, without parentheses. Being
    // static, they can also be called from C++ without an object.
    static QString productName();
    static QString connectYourMusic();
    static QString songName();
    static QString artistName();
    static QString playQueue();
    static QString sleepHeader();
    static QString stopWhenSongEnds();
    // Worded as a question about cancelling, so "Yes" means ending the running countdown and "No"
    // means keeping it.
    static QString isCounting();
    static QString yes();
    static QString no();
    static QString speed();
    static QString noLyrics();
    static QString adjustLyrics();
    static QString switchLyrics();
    static QString suggestion();
    static QString song();
    static QString lyrics();
    static QString transcodingShort();
    static QString timer();
    // "Sequential Play", "Shuffle Play", "Single Loop" for the PlayMode values.
    Q_INVOKABLE static QString playModeLabel(int mode);
    // The album list subtitle: "year: " and the year, or "Unknown" for 1970 and before.
    Q_INVOKABLE static QString yearSubtitle(int year);
};

} // namespace velorin
