#include "player/mpv/libmpv.h"

#include <QByteArray>

#include <clocale>

#include <dlfcn.h>

namespace velorin {

namespace {

// The system's library of the client API this program is built against, opened by name: it is
// loaded (with the codec libraries behind it) only when first needed, not with the program.
QByteArray defaultLibrary()
{
    return "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
}

LibmpvApi& current()
{
    static LibmpvApi api;
    return api;
}

template <class Fn>
bool resolve(void* lib, const char* name, Fn& slot, QString* missing)
{
    slot = reinterpret_cast<Fn>(dlsym(lib, name));
    if (!slot && missing->isEmpty())
        *missing = QString::fromLatin1(name);
    return slot != nullptr;
}

bool loadFrom(const QByteArray& path, LibmpvApi* api, QString* error)
{
    // Kept loaded for the life of the process: handles and callbacks point into it.
    void* lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        *error = QStringLiteral("cannot load %1: %2").arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(dlerror()));
        return false;
    }
    QString missing;
    resolve(lib, "mpv_client_api_version", api->clientApiVersion, &missing);
    resolve(lib, "mpv_error_string", api->errorString, &missing);
    resolve(lib, "mpv_free", api->free, &missing);
    resolve(lib, "mpv_create", api->create, &missing);
    resolve(lib, "mpv_initialize", api->initialize, &missing);
    resolve(lib, "mpv_terminate_destroy", api->terminateDestroy, &missing);
    resolve(lib, "mpv_set_option_string", api->setOptionString, &missing);
    resolve(lib, "mpv_command", api->command, &missing);
    resolve(lib, "mpv_set_property", api->setProperty, &missing);
    resolve(lib, "mpv_set_property_string", api->setPropertyString, &missing);
    resolve(lib, "mpv_get_property", api->getProperty, &missing);
    resolve(lib, "mpv_get_property_string", api->getPropertyString, &missing);
    resolve(lib, "mpv_observe_property", api->observeProperty, &missing);
    resolve(lib, "mpv_request_log_messages", api->requestLogMessages, &missing);
    resolve(lib, "mpv_wait_event", api->waitEvent, &missing);
    resolve(lib, "mpv_set_wakeup_callback", api->setWakeupCallback, &missing);
    resolve(lib, "mpv_hook_add", api->hookAdd, &missing);
    resolve(lib, "mpv_hook_continue", api->hookContinue, &missing);
    resolve(lib, "mpv_free_node_contents", api->freeNodeContents, &missing);
    if (!missing.isEmpty()) {
        *error = QStringLiteral("%1 lacks %2").arg(QString::fromLocal8Bit(path), missing);
        return false;
    }
    return true;
}

} // namespace

const LibmpvApi& libmpv()
{
    if (!current().create) {
        // A player made before start-up loaded the library: load it now. A failure leaves
        // the table empty, which the engine reports.
        QString ignored;
        loadLibmpv(&ignored);
    }
    return current();
}

bool loadLibmpv(QString* error)
{
    // libmpv refuses to start under a locale whose decimal point is not "."; the application
    // object has already set the user's locale by the time start-up gets here.
    std::setlocale(LC_NUMERIC, "C");
    QString reason;
    LibmpvApi api;
    QByteArray path = qgetenv("LIBMPV_LIBRARY_PATH");
    if (path.isEmpty())
        path = defaultLibrary();
    if (!loadFrom(path, &api, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    const unsigned long version = api.clientApiVersion();
    if ((version >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        if (error)
            *error = QStringLiteral("libmpv client API %1.%2 does not match %3.%4")
                         .arg(version >> 16).arg(version & 0xffff)
                         .arg(MPV_CLIENT_API_VERSION >> 16).arg(MPV_CLIENT_API_VERSION & 0xffff);
        return false;
    }
    mpv_handle* probe = api.create();
    if (!probe) {
        if (error)
            *error = QStringLiteral("mpv_create failed");
        return false;
    }
    api.setOptionString(probe, "config", "no");
    api.setOptionString(probe, "terminal", "no");
    api.setOptionString(probe, "load-scripts", "no");
    for (const char* script : {"ytdl", "load-stats-overlay", "load-osd-console", "load-auto-profiles"})
        api.setOptionString(probe, script, "no");
    api.setOptionString(probe, "vo", "null");
    api.setOptionString(probe, "ao", "null");
    const int rc = api.initialize(probe);
    api.terminateDestroy(probe);
    if (rc < 0) {
        if (error)
            *error = QStringLiteral("mpv_initialize failed: %1").arg(QString::fromUtf8(api.errorString(rc)));
        return false;
    }
    current() = api;
    return true;
}

QString libmpvMissingBanner(const QString& error)
{
    const QString rule(60, QLatin1Char('='));
    return rule + QStringLiteral("\n One or more required dependencies are missing: libmpv could not be loaded.\n ")
        + error + QStringLiteral("\n Install libmpv 0.35 or newer, or point LIBMPV_LIBRARY_PATH at it.\n") + rule;
}

} // namespace velorin
