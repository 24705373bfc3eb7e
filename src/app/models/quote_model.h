#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace velorin {

// One quote for the list endings, fetched once per model when quote categories are set.
class QuoteModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString quote READ quoteText NOTIFY changed)
public:
    using FetchQuote = std::function<QCoro::Task<std::optional<QString>>(QStringList categories)>;

    // Fetches at once when `categories` is set and `fetch` exists.
    QuoteModel(std::optional<QStringList> categories, FetchQuote fetch, QObject* parent = nullptr);

    const std::optional<QString>& quote() const { return m_quote; }
    // Fetches again for `categories`, or drops the quote when there are none; notifies when done.
    QCoro::Task<> reload(std::optional<QStringList> categories);
    QString quoteText() const { return m_quote.value_or(QString()); }

signals:
    void changed();

private:
    QCoro::Task<> load(QStringList categories, FetchQuote fetch);

    FetchQuote m_fetch;
    std::optional<QString> m_quote;
};

} // namespace velorin
