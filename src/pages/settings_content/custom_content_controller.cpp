/*
 * Holds a draft of the ending tips and quote categories and writes it to GlobalSettings in one go
 * on save(). The category choice lives in m_selection: absent means the quote service is off, and
 * a list, even an empty one, means it is on. The tips are not tracked while they are edited; the
 * page reads the starting texts and hands the final ones to save(). Saving also makes the quote
 * model, when there is one, reload with the stored categories.
 */
#include "custom_content_controller.h"

#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/models/quote_model.h"
#include "app/quote/quote_service.h"
#include "app/shell/shell_context.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

namespace velorin {
namespace {

// The inverse of value_or(QString()) in the constructor, so a tip that was absent and stays empty
// is saved as absent again.
std::optional<QString> orAbsent(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

CustomContentController::CustomContentController(QObject* parent)
    : CustomContentController(&ShellContext::instance().models().quote(), parent)
{
}

// `quote` may be null, in which case save() skips the reload. It is not owned and must still exist
// whenever save() runs.
CustomContentController::CustomContentController(QuoteModel* quote, QObject* parent) : QObject(parent), m_quote(quote)
{
    const CustomContentSettings& s = GlobalSettings::instance().customContent;
    m_initialLyricTip = s.lyricEndingTips.value_or(QString());
    m_initialListTip = s.listEndingTips.value_or(QString());
    m_selection = s.hitokotoForList;
}

QVariantMap CustomContentController::texts()
{
    return settingsTexts({
        {"title", "Custom Content", "自定义内容"},
        {"save", "Save", "保存"},
        {"lyricEnding", "Lyric Ending Tips", "控制栏歌词结束提示"},
        {"pleaseEnter", "Please Enter", "请输入"},
        {"lyricHint", "End", "End"},
        {"variables", "Support the following variables:", "支持以下变量："},
        {"nTitle", " - Next Song Title", " - 下一曲歌曲名"},
        {"nArtist", " - Next Song Artist", " - 下一曲歌手名"},
        {"nAlbum", " - Next Song Album", " - 下一曲专辑名"},
        {"listEnding", "List Ending Tips", "「到底啦」提示"},
        {"listHint", "End", "到底啦"},
        {"hitokoto", "Hitokoto API", "使用一言接口"},
        {"hitokotoOff", "After using the Hitokoto API, custom content will be invalid", "使用一言接口后，自定义内容将失效"},
        {"apiConfig", "API Configuration", "接口配置"},
        {"apiFrom", "API data from ", "接口数据来自 "},
        {"selectorTitle", "Hitokoto Type Selector", "「一言」接口配置"},
        {"selectorSection", "Type (Multiple Choice)", "类型（可多选）"},
    });
}

QVariantList CustomContentController::categories() const
{
    // Labels match quoteCategoryKeys() by position: names[i] belongs to keys[i]. The loop below
    // runs over the keys, so a key added or moved there needs the same change here, or the index
    // leaves this table.
    static const char* const names[][2] = {
        {"Animation", "动画"}, {"Comic", "漫画"}, {"Game", "游戏"}, {"Literature", "文学"},
        {"Original", "原创"}, {"From Internet", "来自网络"}, {"Other", "其他"}, {"Film and Television", "影视"},
        {"Poetry", "诗词"}, {"Netease Cloud", "网易云"}, {"Philosophy", "哲学"}, {"Joke", "抖机灵"},
    };
    QVariantList rows;
    const QStringList& keys = quoteCategoryKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows << QVariantMap{{QStringLiteral("key"), keys[i]},
                            {QStringLiteral("label"), settingsText(names[i][0], names[i][1])},
                            {QStringLiteral("on"), m_selection && m_selection->contains(keys[i])}};
    return rows;
}

QString CustomContentController::quoteSite() const { return makerAddresses().quoteSite; }

void CustomContentController::setQuoteOn(bool on)
{
    // Switching on starts from an empty list, so ticks made before switching off do not come back.
    if (on)
        m_selection = QStringList();
    else
        m_selection.reset();
    emit changed();
}

void CustomContentController::setCategory(const QString& key, bool on)
{
    // While the service is off there is no list to change, and an unknown key is ignored.
    if (!m_selection || !quoteCategoryKeys().contains(key))
        return;
    // The contains() test keeps a key from being listed twice when it is switched on again.
    if (on && !m_selection->contains(key))
        m_selection->append(key);
    else if (!on)
        m_selection->removeAll(key);
    emit changed();
}

void CustomContentController::save(const QString& lyricTip, const QString& listTip)
{
    GlobalSettings& settings = GlobalSettings::instance();
    settings.customContent.lyricEndingTips = orAbsent(lyricTip);
    settings.customContent.listEndingTips = orAbsent(listTip);
    // On with nothing ticked is stored the same as off. m_selection itself is left alone, so the
    // page still shows the switch as on.
    settings.customContent.hitokotoForList =
        m_selection && !m_selection->isEmpty() ? m_selection : std::nullopt;
    settings.saveCustomContentSettings();
    // The reload gets the value just stored, not m_selection, so an empty choice reaches the model
    // as absent. It is started and not awaited, so the toast reports the saved settings, not the
    // arrival of a quote.
    if (m_quote)
        spawn(m_quote->reload(settings.customContent.hitokotoForList), QStringLiteral("获取一言"));
    showSuccessToast(settingsText("Save Success", "保存成功"));
}

void CustomContentController::openQuoteSite() { openLink(makerAddresses().quoteSite); }

} // namespace velorin
