#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

namespace velorin {

class HttpClient;

// The quote categories the service knows, in the selector's order ("a" … "l").
const QStringList& quoteCategoryKeys();

// One short quote from the sentence service (makerAddresses().quoteService) for the categories,
// in their order, each one "c" parameter; keys the service does not know are left out.
// Any failure gives none, without a log line.
QCoro::Task<std::optional<QString>> fetchQuote(HttpClient& client, QStringList categories);

} // namespace velorin
