#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace velorin {

// The user texts in force. Most texts are literals of the page code, picked with isChinese().
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    virtual QString localeName() const = 0;   // "en" or "zh"
    bool isChinese() const { return localeName() == QLatin1String("zh"); }

    virtual QString deleteSuccess() const = 0;
    virtual QString deleteFailed() const = 0;
    virtual QString transcoding() const = 0;
    virtual QString cannotOpenEmailApp() const = 0;
    virtual QString wrongPassword() const = 0;
    virtual QString sentFailed() const = 0;
    virtual QString type() const = 0;
    virtual QString serverVersion() const = 0;
    virtual QString unknownError() const = 0;
    virtual QString loading() const = 0;
    virtual QString tips() const = 0;
    virtual QString confirm() const = 0;
    virtual QString cancel() const = 0;
    virtual QString emptyListText() const = 0;
    virtual QString loadError() const = 0;
    virtual QString noMoreData() const = 0;
    virtual QString autoPlay() const = 0;
    virtual QString mobileStreamPrompt() const = 0;
    virtual QString lift() const = 0;
    virtual QString liftThisTimeOnly() const = 0;

    // `en` when the Chinese set is not in force, else `zh`.
    QString pick(const QString& en, const QString& zh) const { return isChinese() ? zh : en; }
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("en"); }
    QString deleteSuccess() const override;
    QString deleteFailed() const override;
    QString transcoding() const override;
    QString cannotOpenEmailApp() const override;
    QString wrongPassword() const override;
    QString sentFailed() const override;
    QString type() const override;
    QString serverVersion() const override;
    QString unknownError() const override;
    QString loading() const override;
    QString tips() const override;
    QString confirm() const override;
    QString cancel() const override;
    QString emptyListText() const override;
    QString loadError() const override;
    QString noMoreData() const override;
    QString autoPlay() const override;
    QString mobileStreamPrompt() const override;
    QString lift() const override;
    QString liftThisTimeOnly() const override;
};

class AppLocalizationsZh final : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("zh"); }
    QString deleteSuccess() const override;
    QString deleteFailed() const override;
    QString transcoding() const override;
    QString cannotOpenEmailApp() const override;
    QString wrongPassword() const override;
    QString sentFailed() const override;
    QString type() const override;
    QString serverVersion() const override;
    QString unknownError() const override;
    QString loading() const override;
    QString tips() const override;
    QString confirm() const override;
    QString cancel() const override;
    QString emptyListText() const override;
    QString loadError() const override;
    QString noMoreData() const override;
    QString autoPlay() const override;
    QString mobileStreamPrompt() const override;
    QString lift() const override;
    QString liftThisTimeOnly() const override;
};

class UnsupportedLocaleError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The supported locales, in order: English, Chinese.
QList<QLocale> supportedAppLocales();

// Supported when the canonical language code is "en" or "zh" (QLocale maps old subtags).
bool isSupportedAppLocale(const QLocale& locale);

// A new text set for the locale; throws UnsupportedLocaleError naming any other locale.
std::unique_ptr<AppLocalizations> loadAppLocalizations(const QLocale& locale);

// Matches the preferred locales (e.g. QLocale::system().uiLanguages()) by language code
// against the supported list; English when nothing matches.
QLocale resolveAppLocale(const QStringList& preferredLocales);

// The text set in force, chosen from the system locale until setAppLocale is called.
const AppLocalizations& appLocalizations();
void setAppLocale(const QLocale& locale);

} // namespace velorin
