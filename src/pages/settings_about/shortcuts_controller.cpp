/*
 * Builds the rows of the shortcuts page as plain maps of an action, its keys and an optional note.
 * The lists are for display and bind no keys themselves, so a change to the real key handling has
 * to be repeated here by hand. Wording comes from the text set in force when a list is built.
 */
#include "shortcuts_controller.h"

#include "pages/settings/settings_texts.h"

namespace velorin {
namespace {

QVariantMap row(const QString& action, const QString& keys, const QString& note = {})
{
    QVariantMap map{{QStringLiteral("action"), action}, {QStringLiteral("keys"), keys}};
    // A row without a note lacks the key altogether instead of carrying an empty string.
    if (!note.isEmpty())
        map.insert(QStringLiteral("note"), note);
    return map;
}

} // namespace

QVariantMap ShortcutsController::texts()
{
    return settingsTexts({
        {"title", "Shortcuts", "快捷键"},
        {"app", "App Shortcuts", "应用内快捷键"},
        {"home", "Home Shortcuts", "主页快捷键"},
    });
}

// The keys ShellShortcuts binds; the list follows its key handling.
QVariantList ShortcutsController::appShortcuts()
{
    // The space key's name is translated and used twice, alone and after "Alt + ", so both rows
    // name it alike.
    const QString space = settingsText("Space", "空格键");
    return {
        row(settingsText("Play/Pause", "播放/暂停"), space),
        row(settingsText("Previous", "上一首"), QStringLiteral("Ctrl + ←")),
        row(settingsText("Next", "下一首"), QStringLiteral("Ctrl + →")),
        row(settingsText("Volume Up", "音量加"), QStringLiteral("Ctrl + ↑")),
        row(settingsText("Volume Down", "音量减"), QStringLiteral("Ctrl + ↓")),
        row(settingsText("Favorite/Unfavorite", "收藏/取消收藏"), QStringLiteral("Ctrl + L")),
        row(settingsText("Enter Playing Page", "进入播放页面"), QStringLiteral("Alt + ") + space),
        row(settingsText("Back to Previous Page", "返回上级页面"), QStringLiteral("Alt + ←"),
            settingsText("Note: The space key may not work when the virtual keyboard pops up in the app.",
                         "请注意：应用内弹出虚拟键盘后，空格键可能不会生效。")),
    };
}

QVariantList ShortcutsController::homeShortcuts()
{
    return {row(settingsText("Enter Search Page", "进入搜索页面"), QStringLiteral("🔍"))};
}

} // namespace velorin
