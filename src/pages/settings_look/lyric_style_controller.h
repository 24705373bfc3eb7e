#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The lyric style page: the now-playing lyric's current-line colour, size and alignment, and
// whether empty lines are skipped; a fixed sample lyric previews them.
class LyricStyleController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool ignoreEmptyLine READ ignoreEmptyLine NOTIFY changed)
    Q_PROPERTY(QColor lyricColor READ lyricColor NOTIFY changed)
    Q_PROPERTY(QVariantList colorOptions READ colorOptions NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QVariantList sizeOptions READ sizeOptions NOTIFY changed)
    Q_PROPERTY(bool centered READ centered NOTIFY changed)
    Q_PROPERTY(QString alignmentText READ alignmentText NOTIFY changed)
    Q_PROPERTY(QVariantList alignmentOptions READ alignmentOptions NOTIFY changed)
    // The sample's lines and translations; the 4th line is the current one.
    Q_PROPERTY(QStringList sampleLines READ sampleLines CONSTANT)
    Q_PROPERTY(QStringList sampleTranslations READ sampleTranslations CONSTANT)
public:
    static constexpr int kCurrentSampleLine = 3;

    using QObject::QObject;

    static QVariantMap texts();
    bool ignoreEmptyLine() const;
    QColor lyricColor() const;
    QVariantList colorOptions() const;
    double textSize() const;
    QString sizeText() const;
    QVariantList sizeOptions() const;
    bool centered() const;
    QString alignmentText() const;
    QVariantList alignmentOptions() const;
    static QStringList sampleLines();
    static QStringList sampleTranslations();

    Q_INVOKABLE void setIgnoreEmptyLine(bool on);
    Q_INVOKABLE void chooseColor(qint64 argb);
    Q_INVOKABLE void chooseSize(double size);
    Q_INVOKABLE void chooseCentered(bool centered);

signals:
    void changed();

private:
    void store(bool announce);
};

// The font-size menu: { English, Chinese, size }.
struct NamedSize {
    const char* english;
    const char* chinese;
    double size;
};
const QList<NamedSize>& lyricSizeChoices();

} // namespace velorin
