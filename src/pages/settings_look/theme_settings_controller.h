#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The theme page: theme type and primary colour (applied across the window at once), window
// transparency, cover style and battery save mode.
class ThemeSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString themeTypeText READ themeTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList themeTypeOptions READ themeTypeOptions NOTIFY changed)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(QVariantList colorOptions READ colorOptions NOTIFY changed)
    Q_PROPERTY(bool defaultTheme READ defaultTheme NOTIFY changed)
    Q_PROPERTY(bool transparentWindow READ transparentWindow NOTIFY changed)
    Q_PROPERTY(QString coverStyleText READ coverStyleText NOTIFY changed)
    Q_PROPERTY(QVariantList coverStyleOptions READ coverStyleOptions NOTIFY changed)
    Q_PROPERTY(bool powerSaveMode READ powerSaveMode NOTIFY changed)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
public:
    using QObject::QObject;

    static QVariantMap texts();
    QString themeTypeText() const;
    QVariantList themeTypeOptions() const;
    QColor primaryColor() const;
    QVariantList colorOptions() const;
    bool defaultTheme() const;
    bool transparentWindow() const;
    QString coverStyleText() const;
    QVariantList coverStyleOptions() const;
    bool powerSaveMode() const;
    bool tvMode() const;

    Q_INVOKABLE void chooseThemeType(int type);
    // 0: "Default" (the system's accent); else an ARGB value of the menu.
    Q_INVOKABLE void choosePrimaryColor(qint64 argb);
    Q_INVOKABLE void setTransparentWindow(bool on);
    Q_INVOKABLE void chooseCoverStyle(int style);
    Q_INVOKABLE void setPowerSaveMode(bool on);
    Q_INVOKABLE void open(const QString& location);

signals:
    void changed();

private:
    void store();
};

// The primary colour menu: { English, Chinese, ARGB } with 0 for "Default".
struct NamedColor {
    const char* english;
    const char* chinese;
    qint64 argb;
};
const QList<NamedColor>& primaryColorChoices();
// The menu rows for `current` (none: "Default"), each with its own swatch colour.
QVariantList colorMenu(const std::optional<qint64>& current, const QColor& defaultSwatch, qint64 defaultValue);

} // namespace velorin
