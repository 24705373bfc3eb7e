#pragma once

#include "base/logging.h"
#include "base/secret_mask.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <utility>

namespace velorin {

// Starts one asynchronous load of a page (or of a control's state) and hands its result to
// `apply` only while `owner` still exists: a page left during its load is neither redrawn nor
// told of a failure. A failure while the page is shown is logged as `what` + ": " + error.
template <class T, class Apply>
void loadWhileMounted(QObject* owner, QCoro::Task<T> load, Apply apply, QString what)
{
    auto run = [](QPointer<QObject> guard, QCoro::Task<T> task, Apply onResult, QString label) -> QCoro::Task<> {
        try {
            T value = co_await std::move(task);
            if (!guard)
                co_return;
            onResult(std::move(value));
        } catch (const std::exception& e) {
            if (guard)
                logError(label + QStringLiteral(": ") + maskSecrets(QString::fromUtf8(e.what())));
        } catch (...) {
            if (guard)
                logError(label + QStringLiteral(": unknown error"));
        }
    };
    run(QPointer<QObject>(owner), std::move(load), std::move(apply), std::move(what));
}

} // namespace velorin
