/*
 * Backs the custom API page by reading and writing the customApi block of GlobalSettings in place.
 * The getters for switches and choices read that block on each call; their setters change it, save
 * it through store() and then emit changed(), so bound properties are read again. Plain texts are
 * stored with each edit, while addresses must first pass isAcceptableServiceAddress(). The page
 * names text fields by string, and two lookups turn the name into the setting to write. The
 * controller itself keeps just the texts the page opened with and the current path regex, from
 * which the preview note is worked out.
 */
#include "custom_api_controller.h"

#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/router/app_router.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/settings/settings_texts.h"
#include "server/http/last_lyric_api_request.h"
#include "settings/global_settings.h"

#include <QUrl>

namespace velorin {
namespace {

// Lists the fields that editText() may write, matched exactly and with case. An address name such
// as "lyricUrl" gives nullptr here, so an address cannot get round the check in commitAddress().
// The pointer leads into `s` itself, so writing through it changes the live settings.
std::optional<QString>* textField(CustomApiSettings& s, const QString& field)
{
    if (field == QLatin1String("authentication")) return &s.authentication;
    if (field == QLatin1String("translationAppId")) return &s.translationAppId;
    if (field == QLatin1String("translationAppKey")) return &s.translationAppKey;
    if (field == QLatin1String("songDetailPathRegex")) return &s.songDetailPathRegex;
    return nullptr;
}

// The counterpart for fields that must pass the address check. A new address setting belongs here
// and not in textField(), and needs an entry in m_initialTexts to be shown when the page opens.
std::optional<QString>* addressField(CustomApiSettings& s, const QString& field)
{
    if (field == QLatin1String("lyricUrl")) return &s.lyricUrl;
    if (field == QLatin1String("lyricConfirmUrl")) return &s.lyricConfirmUrl;
    if (field == QLatin1String("coverUrl")) return &s.coverUrl;
    if (field == QLatin1String("songDetailUrl")) return &s.songDetailUrl;
    return nullptr;
}

bool chinese() { return appLocalizations().isChinese(); }

} // namespace

bool isAcceptableServiceAddress(const QString& text)
{
    // Clearing a field is a valid edit, so an empty text passes before any parsing.
    if (text.isEmpty())
        return true;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

CustomApiController::CustomApiController(QObject* parent) : QObject(parent)
{
    const CustomApiSettings& s = GlobalSettings::instance().customApi;
    // An absent setting becomes an empty string, so each key exists for the page. The keys are the
    // same names that editText() and commitAddress() take. This is a snapshot: later edits do not
    // reach it, which is what the CONSTANT property promises.
    m_initialTexts = {
        {QStringLiteral("authentication"), s.authentication.value_or(QString())},
        {QStringLiteral("lyricUrl"), s.lyricUrl.value_or(QString())},
        {QStringLiteral("lyricConfirmUrl"), s.lyricConfirmUrl.value_or(QString())},
        {QStringLiteral("coverUrl"), s.coverUrl.value_or(QString())},
        {QStringLiteral("translationAppId"), s.translationAppId.value_or(QString())},
        {QStringLiteral("translationAppKey"), s.translationAppKey.value_or(QString())},
        {QStringLiteral("songDetailUrl"), s.songDetailUrl.value_or(QString())},
        {QStringLiteral("songDetailPathRegex"), s.songDetailPathRegex.value_or(QString())},
    };
    // Starts from the stored regex so that pathReplacementNote() is right before the first edit.
    m_pathText = s.songDetailPathRegex.value_or(QString());
}

QVariantMap CustomApiController::texts()
{
    // Each row is a key, the English text and the Chinese text. The authNote rows are pieces of
    // one sentence, so their order and the spaces at their ends are part of the wording.
    return settingsTexts({
        {"title", "Custom API", "自定义 API"},
        {"preferServerApi", "Prefer Server API", "优先使用音乐服务接口"},
        {"preferServerApiNote", "Only use custom API when server API has no data. If turned off, the priority will be reversed.",
         "开启后仅在音乐服务接口无数据时才会从自定义 API 获取数据，关闭后则会调转优先级。"},
        {"authentication", "Authentication Info", "验证信息"},
        {"optional", "Optional", "可选"},
        {"authNote1", "Authentication info will be sent as the ", "验证信息将作为请求头的"},
        {"authNote2", " Authorization ", " Authorization "},
        {"authNote3", "header. For more info, please refer to ", "字段进行传输，更多信息请查阅"},
        {"authNote4", "the custom API documentation.", "自定义 API 文档"},
        {"lyricApi", "Lyric API", "歌词接口"},
        {"address", "Address", "地址"},
        {"lastRequest", "Last Request Info", "上次请求信息"},
        {"lyricConfirmApi", "Lyric Confirm API", "歌词确认接口"},
        {"lyricConfirmNote", "The API will be called when the user confirms the lyrics.", "用户点击切换歌词页面的保存按钮后触发此请求."},
        {"coverApi", "Cover API", "封面接口"},
        {"albumCover", "Load Album Cover", "加载专辑封面"},
        {"artistAvatar", "Load Artist Avatar", "加载歌手图片"},
        {"songDetailApi", "Song Detail API", "歌曲详情接口"},
        {"pathReplacement", "Path Replacement", "路径替换"},
        {"translationApi", "Translation API", "翻译接口"},
        {"targetLanguage", "Target Language", "目标语言"},
        {"type", "Type", "类型"},
        {"appId", "App ID", "App ID"},
        {"appKey", "App Key", "密钥"},
        {"pleaseEnter", "Please Enter", "请输入"},
        {"baiduNote1", "Baidu Translation requires users to apply for an APP ID on", "百度翻译需要用户前往"},
        {"baiduNote3", ".", "申请 APP ID 后才能使用。"},
        {"lyricHint", "https://lyrics.example.com/api/lyrics", "https://lyrics.example.com/api/lyrics"},
        {"coverHint", "https://covers.example.com/api/covers", "https://covers.example.com/api/covers"},
        {"songHint", "https://music.example.com/songs", "https://music.example.com/songs"},
    });
}

bool CustomApiController::preferServerApi() const { return GlobalSettings::instance().customApi.preferServerApi; }
bool CustomApiController::requestAlbumCover() const { return GlobalSettings::instance().customApi.requestAlbumCover; }
bool CustomApiController::requestArtistImage() const { return GlobalSettings::instance().customApi.requestArtistImage; }
bool CustomApiController::hasLastRequest() const { return lastLyricApiRequest().has_value(); }

QString CustomApiController::pathReplacementNote() const
{
    if (m_pathText.isEmpty())
        return settingsText("After configuration, you can jump to the corresponding webpage from the song details page.",
                            "配置后可在歌曲详情页跳转至对应网页");
    // The typed text is put into a throwaway settings object so that songDetailPathRule() does the
    // parsing and the rule format is not repeated here. A text that yields a rule shows as
    // "pattern -> replacement"; one that yields none leaves the note empty.
    CustomApiSettings probe;
    probe.songDetailPathRegex = m_pathText;
    const auto rule = probe.songDetailPathRule();
    return rule ? rule->pattern + QStringLiteral(" -> ") + rule->replacement : QString();
}

QString CustomApiController::targetLanguageText() const { return enumLabel(GlobalSettings::instance().customApi.targetLanguage, chinese()); }

// Rows are built anew on each read, so "current" follows the setting after changed(). "value" is
// the enum as an int, the form chooseTargetLanguage() takes back.
QVariantList CustomApiController::targetLanguageOptions() const
{
    QVariantList rows;
    for (TargetLanguage language : {TargetLanguage::zhCn, TargetLanguage::enUs})
        rows << QVariantMap{{QStringLiteral("label"), enumLabel(language, chinese())}, {QStringLiteral("value"), int(language)},
                            {QStringLiteral("current"), language == GlobalSettings::instance().customApi.targetLanguage}};
    return rows;
}

QString CustomApiController::translationTypeText() const { return enumLabel(GlobalSettings::instance().customApi.translationType, chinese()); }

QVariantList CustomApiController::translationTypeOptions() const
{
    QVariantList rows;
    // The engines are written out by hand, so a new one must be added here as well as let through
    // by the range check in chooseTranslationType().
    for (TranslationType type : {TranslationType::none, TranslationType::google, TranslationType::baidu})
        rows << QVariantMap{{QStringLiteral("label"), enumLabel(type, chinese())}, {QStringLiteral("value"), int(type)},
                            {QStringLiteral("current"), type == GlobalSettings::instance().customApi.translationType}};
    return rows;
}

bool CustomApiController::baidu() const { return GlobalSettings::instance().customApi.translationType == TranslationType::baidu; }

// Saves without emitting changed(); a caller whose edit shows in a bound property emits it
// afterwards.
void CustomApiController::store()
{
    GlobalSettings::instance().saveCustomApi();
}

void CustomApiController::editText(const QString& field, const QString& text)
{
    std::optional<QString>* target = textField(GlobalSettings::instance().customApi, field);
    if (!target)
        return;
    *target = text;
    // The optional now holds a value even for an empty text, so a cleared field is stored as an
    // empty string and not as absent.
    store();
    // Of the plain texts, the regex alone feeds a notifying property, pathReplacementNote, so the
    // others are saved without a signal.
    if (field == QLatin1String("songDetailPathRegex")) {
        m_pathText = text;
        emit changed();
    }
}

bool CustomApiController::commitAddress(const QString& field, const QString& text)
{
    std::optional<QString>* target = addressField(GlobalSettings::instance().customApi, field);
    if (!target)
        return false;
    // Trimming comes first so that spaces around a pasted address neither fail the strict parse
    // nor get stored. A text of spaces alone becomes empty and clears the address.
    const QString trimmed = text.trimmed();
    if (!isAcceptableServiceAddress(trimmed)) {
        showErrorToast(settingsText("Please enter an http or https address", "请输入 http 或 https 地址"));
        return false;
    }
    // Leaving a field unchanged counts as success but saves nothing. Absent and empty compare
    // equal here, so passing through an unset field does not turn it into a stored empty string.
    if (target->value_or(QString()) == trimmed)
        return true;
    *target = trimmed;
    store();
    return true;
}

// In these setters the value is written before changed() is emitted, because bindings call the
// getters again as soon as the signal arrives.
void CustomApiController::setPreferServerApi(bool on) { GlobalSettings::instance().customApi.preferServerApi = on; store(); emit changed(); }
void CustomApiController::setRequestAlbumCover(bool on) { GlobalSettings::instance().customApi.requestAlbumCover = on; store(); emit changed(); }
void CustomApiController::setRequestArtistImage(bool on) { GlobalSettings::instance().customApi.requestArtistImage = on; store(); emit changed(); }

void CustomApiController::chooseTargetLanguage(int language)
{
    // The value arrives as a plain int, so it is matched against the offered languages before the
    // cast; anything else is ignored without a save.
    if (language != int(TargetLanguage::zhCn) && language != int(TargetLanguage::enUs))
        return;
    GlobalSettings::instance().customApi.targetLanguage = TargetLanguage(language);
    store();
    emit changed();
}

void CustomApiController::chooseTranslationType(int type)
{
    // This takes none as the lowest and baidu as the highest enum value. An engine numbered above
    // baidu would be ignored until the upper bound moves with it.
    if (type < int(TranslationType::none) || type > int(TranslationType::baidu))
        return;
    GlobalSettings::instance().customApi.translationType = TranslationType(type);
    store();
    emit changed();
}

void CustomApiController::openLastRequest() { AppRouter::instance().push(QStringLiteral("/http_info")); }
void CustomApiController::openDocumentation() { openLink(makerAddresses().site + QStringLiteral("/docs/guides/interfaces")); }
void CustomApiController::openBaiduDeveloper() { openLink(makerAddresses().baiduDeveloper); }
QString CustomApiController::baiduHost() const { return QUrl(makerAddresses().baiduDeveloper).host(); }

} // namespace velorin
