#include "player/mpv/libmpv.h"

#include <QByteArray>

#include <clocale>

#include <dlfcn.h>

namespace velorin {

namespace {

LibmpvApi linkedApi()
{
    LibmpvApi api;
    api.clientApiVersion = &mpv_client_api_version;
    api.errorString = &mpv_error_string;
    api.free = &mpv_free;
    api.create = &mpv_create;
    api.initialize = &mpv_initialize;
    api.terminateDestroy = &mpv_terminate_destroy;
    api.setOptionString = &mpv_set_option_string;
    api.command = &mpv_command;
    api.setProperty = &mpv_set_property;
    api.setPropertyString = &mpv_set_property_string;
    api.getProperty = &mpv_get_property;
    api.getPropertyString = &mpv_get_property_string;
    api.observeProperty = &mpv_observe_property;
    api.requestLogMessages = &mpv_request_log_messages;
    api.waitEvent = &mpv_wait_event;
    api.setWakeupCallback = &mpv_set_wakeup_callback;
    api.hookAdd = &mpv_hook_add;
    api.hookContinue = &mpv_hook_continue;
    api.freeNodeContents = &mpv_free_node_contents;
    return api;
}

LibmpvApi& current()
{
    static LibmpvApi api = linkedApi();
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
    return current();
}

bool loadLibmpv(QString* error)
{
    // libmpv refuses to start under a locale whose decimal point is not "."; the application
    // object has already set the user's locale by the time start-up gets here.
    std::setlocale(LC_NUMERIC, "C");
    QString reason;
    LibmpvApi api = linkedApi();
    const QByteArray path = qgetenv("LIBMPV_LIBRARY_PATH");
    if (!path.isEmpty() && !loadFrom(path, &api, &reason)) {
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
