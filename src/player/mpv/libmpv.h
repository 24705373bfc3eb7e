#pragma once

#include <mpv/client.h>

#include <QString>

namespace velorin {

// The libmpv entry points the player uses, resolved at run time from the system's library
// ("libmpv.so.<client API major>"), or from the file LIBMPV_LIBRARY_PATH names. The program
// is not linked to libmpv: its codec libraries load after the window is up.
struct LibmpvApi {
    decltype(&mpv_client_api_version) clientApiVersion = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;
    decltype(&mpv_free) free = nullptr;
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_set_property) setProperty = nullptr;
    decltype(&mpv_set_property_string) setPropertyString = nullptr;
    decltype(&mpv_get_property) getProperty = nullptr;
    decltype(&mpv_get_property_string) getPropertyString = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&mpv_hook_add) hookAdd = nullptr;
    decltype(&mpv_hook_continue) hookContinue = nullptr;
    decltype(&mpv_free_node_contents) freeNodeContents = nullptr;
};

// The table in use: the one the last successful loadLibmpv resolved. Loads the library on the
// first use when that has not happened; empty (null entries) when it cannot be loaded.
const LibmpvApi& libmpv();

// Makes libmpv ready for use (call it after the application object exists): sets LC_NUMERIC
// to "C", resolves the entry points (from LIBMPV_LIBRARY_PATH when it
// is set), checks the client API version and creates and initialises one throw-away handle.
// Answers false with a reason in `error` when the library cannot be used.
bool loadLibmpv(QString* error);

// The console banner start-up prints before it stops when loadLibmpv failed.
QString libmpvMissingBanner(const QString& error);

} // namespace velorin
