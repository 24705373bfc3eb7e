#pragma once

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class DesktopLyricSync;

// The lyric settings page: lyric notifications, short lyrics, and the desktop-lyric overlay,
// which shows every change live while the page is in sight (not while other pages or the
// full-screen player cover it). Slider drags are stored 1 s after the last move.
class LyricsSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool lyricsNotify READ lyricsNotify NOTIFY changed)
    Q_PROPERTY(bool ignoreShortLyrics READ ignoreShortLyrics NOTIFY changed)
    Q_PROPERTY(bool desktopLyric READ desktopLyric NOTIFY changed)
    Q_PROPERTY(QString displayTypeText READ displayTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList displayTypeOptions READ displayTypeOptions NOTIFY changed)
    Q_PROPERTY(double offset READ offset NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    // The page is the one the user sees: only then is it the page that previews the overlay.
    Q_PROPERTY(bool inSight READ inSight WRITE setInSight NOTIFY inSightChanged)
public:
    // `sync`: the program's desktop-lyric sync when none is given (none before it starts).
    explicit LyricsSettingsController(QObject* parent = nullptr);
    LyricsSettingsController(DesktopLyricSync* sync, QObject* parent = nullptr);
    ~LyricsSettingsController() override;

    static QVariantMap texts();
    bool lyricsNotify() const;
    bool ignoreShortLyrics() const;
    bool desktopLyric() const;
    QString displayTypeText() const;
    QVariantList displayTypeOptions() const;
    double offset() const;
    double opacity() const;
    double textSize() const;
    QColor textColor() const;
    static QVariantList palette();

    Q_INVOKABLE void setLyricsNotify(bool on);
    Q_INVOKABLE void setIgnoreShortLyrics(bool on);
    // Turns the desktop lyric on or off; on opens the overlay with a preview at once.
    Q_INVOKABLE void setDesktopLyric(bool on);
    Q_INVOKABLE void chooseDisplayType(int type);
    Q_INVOKABLE void moveOffset(double value);
    Q_INVOKABLE void moveOpacity(double value);
    Q_INVOKABLE void moveTextSize(double value);
    Q_INVOKABLE void chooseColor(const QColor& color);
    Q_INVOKABLE void resetDesktopLyric();
    // The Height slider's end: the larger of the window height - 100 and the stored value.
    Q_INVOKABLE double offsetMaximum(double windowHeight) const;

    bool savePending() const { return m_saver.isActive(); }
    bool inSight() const { return m_inSight; }
    void setInSight(bool inSight);

signals:
    void changed();
    void inSightChanged();

private:
    void sendPreview();
    void afterSlider();

    DesktopLyricSync* m_sync;
    QTimer m_saver;
    bool m_inSight = false;
};

} // namespace velorin
