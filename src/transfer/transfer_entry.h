#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace velorin {

class TransferSender;

// Where an entry point leads: the data transfer page as sender (in place of the current page).
using OpenSenderPage = std::function<void(const QVariantMap& query)>;

// The query of "dataTransfer" for a sender: targetUrl, targetName, isSender "true".
QVariantMap senderPageQuery(const QString& url, const QString& name);

// The program's: replaces the current route by "dataTransfer" with the query.
OpenSenderPage programSenderPage();

// The scan page's "Open": a usable target opens the page, a newer one says the client is too
// old, anything else that the operation is not possible.
QCoro::Task<> openTransferAsSender(TransferSender& sender, QString text, OpenSenderPage open);

// The search box's Enter: answers true when the text named another instance and was handled
// (page opened, or the version toast shown); false when it is to be searched.
QCoro::Task<bool> submitSearchOrTransfer(TransferSender& sender, QString text, OpenSenderPage open);

} // namespace velorin
