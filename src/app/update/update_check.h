#pragma once

#include "app/update_info.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace velorin {

class HttpClient;
class UpdateModel;

// Reads the maker's latest-version file (makerAddresses().updateFile). Any failure - no
// connection, an error status, another shape, an address that is not https - gives none,
// without a log line. Nothing downloaded is ever run: the file is only read as JSON.
QCoro::Task<std::optional<UpdateInfo>> fetchLatestVersion(HttpClient& client);

// Fetches, stores the result (or none) in the model and logs the version found.
QCoro::Task<> refreshLatestVersion(UpdateModel& model, HttpClient& client);

// The update dialog's texts for `info` in the text set in force: title, notes heading, notes.
struct UpdateDialogTexts {
    QString title;
    QString heading;
    QStringList notes;
    QString confirm;
};
UpdateDialogTexts updateDialogTexts(const UpdateInfo& info, bool chinese);

} // namespace velorin
