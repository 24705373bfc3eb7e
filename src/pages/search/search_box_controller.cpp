/*
 * Turns text entered in a search field into a keyword search, or first into a probe of the address
 * it holds, and offers earlier keywords as suggestions. The history lives in the global library
 * settings, so their change signal is passed on as historyChanged. Both submit and choose lead to
 * openSearch, which records the keyword before it pushes the page.
 */
#include "pages/search/search_box_controller.h"

#include "app/shell/shell_context.h"
#include "model/app_localizations.h"
#include "server/search/keyword_search.h"
#include "settings/global_settings.h"
#include "base/task.h"
#include "transfer/transfer_entry.h"
#include "transfer/transfer_sender.h"

#include <QPointer>

namespace velorin {

SearchBoxController::SearchBoxController(QObject* parent)
    : QObject(parent), m_sender(std::make_unique<TransferSender>())
{
    connect(&GlobalSettings::instance().library, &LibrarySettingsHolder::changed, this,
            &SearchBoxController::historyChanged);
}

SearchBoxController::~SearchBoxController() = default;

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
    if (!containsIPv4Address(text)) {
        openSearch(text);
        return;
    }
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the temporary lambda. The guarded pointer is tested after the await
    // because the controller may be gone by then.
    QPointer<SearchBoxController> self(this);
    spawn([](QPointer<SearchBoxController> self, QString text) -> QCoro::Task<> {
        const bool handled = co_await submitSearchOrTransfer(*self->m_sender, text, programSenderPage());
        if (self && !handled)
            self->openSearch(text);
    }(self, text), QStringLiteral("搜索"));
}

void SearchBoxController::choose(const QString& entry)
{
    if (!entry.isEmpty())
        openSearch(entry);
}

QStringList SearchBoxController::suggestionsFor(const QString& text) const
{
    QStringList out;
    // Every string contains the empty one, so an empty text needs no case of its own.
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
