#pragma once

#include <QCoro/QCoroTask>

namespace velorin {

// At a start: adds what an import that the program's end cut short had not added yet, when its
// playlist on the current server holds just what the import had reached; otherwise tells the
// person which playlist stayed incomplete. Either way its record goes. Nothing without a record.
QCoro::Task<> finishInterruptedM3uImport();

} // namespace velorin
