#include "pages/search/search_box_controller.h"

#include "app/shell/shell_context.h"
#include "model/app_localizations.h"
#include "server/search/keyword_search.h"
#include "settings/global_settings.h"

namespace velorin {

SearchBoxController::SearchBoxController(QObject* parent)
    : QObject(parent)
{
    connect(&GlobalSettings::instance().library, &LibrarySettingsHolder::changed, this,
            &SearchBoxController::historyChanged);
}

QStringList SearchBoxController::history() const
{
    return GlobalSettings::instance().library.value().searchHistory;
}

QString SearchBoxController::placeholderText()
{
    return appLocalizations().pick(QStringLiteral("Search"), QStringLiteral("搜索"));
}

void SearchBoxController::submit(const QString& text)
{
    if (text.isEmpty()) {
        // an empty keyword in the history would be a chip with nothing on it
        ShellContext::instance().router().pushNamed(QStringLiteral("search"));
        return;
    }
    openSearch(text);
}

void SearchBoxController::choose(const QString& entry)
{
    if (!entry.isEmpty())
        openSearch(entry);
}

QStringList SearchBoxController::suggestionsFor(const QString& text) const
{
    QStringList out;
    for (const QString& entry : history())
        if (entry.contains(text, Qt::CaseInsensitive))
            out << entry;
    return out;
}

void SearchBoxController::openSearch(const QString& keyword)
{
    addSearchHistory(keyword);
    ShellContext::instance().router().pushNamed(QStringLiteral("searchKeyword"), {{QStringLiteral("keyword"), keyword}});
}

} // namespace velorin
