/*
 * Prints masked diagnostics through qDebug and hands the same masked text to one process-wide
 * sink, which a tap replaces on construction and puts back on destruction, so nested taps must end
 * in reverse order.
 */
#include "server/errors/console_trace.h"

#include "base/secret_mask.h"

#include <QDebug>

namespace velorin {

namespace {

std::function<void(const QString&)>& tapSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

void consoleTrace(const QString& line)
{
    const QString masked = maskSecrets(line);
    if (tapSink())
        tapSink()(masked);
    qDebug().noquote() << masked;
}

ConsoleTraceTap::ConsoleTraceTap(std::function<void(const QString&)> sink) : m_previous(std::move(tapSink()))
{
    tapSink() = std::move(sink);
}

ConsoleTraceTap::~ConsoleTraceTap() { tapSink() = std::move(m_previous); }

} // namespace velorin
