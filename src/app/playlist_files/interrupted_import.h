#pragma once

#include <QCoro/QCoroTask>

namespace velorin {

// Once the server has answered after a start: adds what an import that the program's end cut
// short had not added yet, when its playlist on the current server holds just what the import
// had reached, and says it is finished once the mirror holds the playlist as the server does;
// otherwise tells the person which playlist stayed incomplete. Either way its
// record goes; while the network is not usable it stays for a later call. Nothing without a
// record, nor while an earlier call still runs.
QCoro::Task<> finishInterruptedM3uImport();

} // namespace velorin
