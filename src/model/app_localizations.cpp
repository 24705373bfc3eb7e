/*
 * Holds the English and Chinese user texts and decides which set is in force. The first request
 * for the texts matches the system's preferred languages against the supported ones and loads a
 * set, which is then kept for the whole process. Setting a locale replaces that set, whether or
 * not one was loaded before. Choosing a locale falls back to English, while loading a set for an
 * unsupported locale raises an error.
 */
#include "model/app_localizations.h"

namespace velorin {

// Each text is pure virtual in the base class, so a new one needs an override in both sets;
// otherwise loadAppLocalizations no longer compiles.
QString AppLocalizationsEn::deleteSuccess() const { return QStringLiteral("Delete Success"); }
QString AppLocalizationsEn::deleteFailed() const { return QStringLiteral("Delete failed"); }
QString AppLocalizationsEn::transcoding() const { return QStringLiteral("Transcoding..."); }
QString AppLocalizationsEn::cannotOpenEmailApp() const { return QStringLiteral("Cannot open email app"); }
QString AppLocalizationsEn::wrongPassword() const { return QStringLiteral("Wrong password"); }
QString AppLocalizationsEn::sentFailed() const { return QStringLiteral("Sent Failed"); }
QString AppLocalizationsEn::type() const { return QStringLiteral("Type"); }
QString AppLocalizationsEn::serverVersion() const { return QStringLiteral("Server Version"); }
QString AppLocalizationsEn::unknownError() const { return QStringLiteral("Unknown Error"); }
QString AppLocalizationsEn::loading() const { return QStringLiteral("Loading..."); }
QString AppLocalizationsEn::tips() const { return QStringLiteral("Tips"); }
QString AppLocalizationsEn::confirm() const { return QStringLiteral("Confirm"); }
QString AppLocalizationsEn::cancel() const { return QStringLiteral("Cancel"); }
QString AppLocalizationsEn::emptyListText() const { return QStringLiteral("It seems like aliens have been here..."); }
QString AppLocalizationsEn::loadError() const { return QStringLiteral("Load Error"); }
QString AppLocalizationsEn::noMoreData() const { return QStringLiteral("No more data"); }
QString AppLocalizationsEn::autoPlay() const { return QStringLiteral("Auto Play"); }
QString AppLocalizationsEn::mobileStreamPrompt() const { return QStringLiteral("The current setting prohibits the transfer of songs under mobile networks. Do you want to lift the restriction and continue playing?"); }
QString AppLocalizationsEn::lift() const { return QStringLiteral("Lift"); }
QString AppLocalizationsEn::liftThisTimeOnly() const { return QStringLiteral("Lift this time only"); }

QString AppLocalizationsZh::deleteSuccess() const { return QStringLiteral("删除成功"); }
QString AppLocalizationsZh::deleteFailed() const { return QStringLiteral("删除失败"); }
QString AppLocalizationsZh::transcoding() const { return QStringLiteral("正在转码"); }
QString AppLocalizationsZh::cannotOpenEmailApp() const { return QStringLiteral("无法打开邮件应用"); }
QString AppLocalizationsZh::wrongPassword() const { return QStringLiteral("密码错误"); }
QString AppLocalizationsZh::sentFailed() const { return QStringLiteral("发送失败"); }
QString AppLocalizationsZh::type() const { return QStringLiteral("类型"); }
QString AppLocalizationsZh::serverVersion() const { return QStringLiteral("服务器版本"); }
QString AppLocalizationsZh::unknownError() const { return QStringLiteral("未知错误"); }
QString AppLocalizationsZh::loading() const { return QStringLiteral("加载中..."); }
QString AppLocalizationsZh::tips() const { return QStringLiteral("提示"); }
QString AppLocalizationsZh::confirm() const { return QStringLiteral("确定"); }
QString AppLocalizationsZh::cancel() const { return QStringLiteral("取消"); }
QString AppLocalizationsZh::emptyListText() const { return QStringLiteral("外星人好像来过这里..."); }
QString AppLocalizationsZh::loadError() const { return QStringLiteral("加载失败"); }
QString AppLocalizationsZh::noMoreData() const { return QStringLiteral("到底啦"); }
QString AppLocalizationsZh::autoPlay() const { return QStringLiteral("自动播放"); }
QString AppLocalizationsZh::mobileStreamPrompt() const { return QStringLiteral("当前已禁止移动网络下传输歌曲，是否解除限制继续播放？"); }
QString AppLocalizationsZh::lift() const { return QStringLiteral("解除"); }
QString AppLocalizationsZh::liftThisTimeOnly() const { return QStringLiteral("仅本次解除"); }

QList<QLocale> supportedAppLocales()
{
    // The order matters: resolveAppLocale falls back to the first entry.
    return {QLocale(QLocale::English), QLocale(QLocale::Chinese)};
}

bool isSupportedAppLocale(const QLocale& locale)
{
    // Only the language is compared, so "zh-TW" and "zh-CN" are both supported and share one
    // Chinese set. A further language has to be added here, in supportedAppLocales and in the
    // switch of loadAppLocalizations.
    return locale.language() == QLocale::English || locale.language() == QLocale::Chinese;
}

std::unique_ptr<AppLocalizations> loadAppLocalizations(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::English: return std::make_unique<AppLocalizationsEn>();
    case QLocale::Chinese: return std::make_unique<AppLocalizationsZh>();
    default:
        throw UnsupportedLocaleError("AppLocalizations.delegate failed to load unsupported locale \"" +
                                     locale.name().toStdString() + "\".");
    }
}

// The user's order wins over the supported list's order: "fr-FR", "zh-CN", "en-US" skips French
// and gives Chinese. An empty list gives English.
QLocale resolveAppLocale(const QStringList& preferredLocales)
{
    for (const QString& name : preferredLocales) {
        const QLocale locale(name);
        // QLocale turns a name it cannot interpret into the C locale, which is no language choice
        // of the user.
        if (locale.language() != QLocale::C && isSupportedAppLocale(locale))
            return QLocale(locale.language());
    }
    return supportedAppLocales().first();
}

namespace {
// Returns the owning pointer by reference so that appLocalizations and setAppLocale work on the
// same slot. It is null until one of them fills it.
std::unique_ptr<AppLocalizations>& current()
{
    static std::unique_ptr<AppLocalizations> texts;
    return texts;
}
} // namespace

const AppLocalizations& appLocalizations()
{
    auto& texts = current();
    // Loads on first use only, so a later change of the system languages has no effect here. The
    // resolved locale is always a supported one, so this load does not raise
    // UnsupportedLocaleError.
    if (!texts)
        texts = loadAppLocalizations(resolveAppLocale(QLocale::system().uiLanguages()));
    return *texts;
}

// The former set is destroyed, so a reference taken from appLocalizations earlier must not be used
// after this call. Texts already fetched are separate strings and stay valid, but they keep the
// former language until they are fetched again.
void setAppLocale(const QLocale& locale)
{
    // An unsupported locale throws before the assignment, so the set in force stays.
    current() = loadAppLocalizations(locale);
}

} // namespace velorin
