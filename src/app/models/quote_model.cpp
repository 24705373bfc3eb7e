/*
 * Fetches a quote at construction and again on reload, storing the answer unless the model is gone
 * by then.
 */
#include "app/models/quote_model.h"

#include "base/task.h"

#include <QPointer>

namespace velorin {

QuoteModel::QuoteModel(std::optional<QStringList> categories, FetchQuote fetch, QObject* parent)
    : QObject(parent), m_fetch(std::move(fetch))
{
    if (categories && m_fetch)
        spawn(load(*categories, m_fetch), QStringLiteral("获取一言"));
}

QCoro::Task<> QuoteModel::reload(std::optional<QStringList> categories)
{
    // Nullopt clears the quote; an empty category list is still a request and goes to the fetch.
    if (!categories || !m_fetch) {
        m_quote.reset();
        emit changed();
        co_return;
    }
    co_await load(*categories, m_fetch);
}

// Both arguments are taken by value so the coroutine owns them: m_fetch dies with the model,
// perhaps while the call is still suspended.
QCoro::Task<> QuoteModel::load(QStringList categories, FetchQuote fetch)
{
    QPointer<QuoteModel> self(this);
    std::optional<QString> quote = co_await fetch(std::move(categories));
    if (!self)
        co_return;
    m_quote = std::move(quote);
    emit changed();
}

} // namespace velorin
