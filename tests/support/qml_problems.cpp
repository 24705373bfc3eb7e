/*
 * Collects QML-related messages by putting record in place of Qt's process-wide message handler
 * while a QmlProblems object lives. Each message passes through isQmlProblem, is stored if it
 * matches, and then goes on to the handler that was installed before. The list and the earlier
 * handler are globals because a message handler is a plain function without an object; there is
 * one slot for the earlier handler, so the capture is built for one instance at a time.
 */
#include "support/qml_problems.h"

#include <QMutex>
#include <QString>

namespace velorin::test {

namespace {

// Guards g_messages, since Qt calls the handler on whichever thread logs.
QMutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

bool isQmlProblem(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    // The category pointer in the context can be null, so an empty text stands in for it.
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick"))
        || category == QLatin1String("qml") || category == QLatin1String("js"))
        return true;
    // the engine's own reports name the file and line they come from; a connection that fails
    // names one of the program's types
    for (const char* mark : {"qrc:/", "TypeError", "ReferenceError", "Binding loop", "QQmlComponent", "QQmlExpression",
                             "_QMLTYPE_", "velorin::"})
        if (message.contains(QLatin1String(mark)))
            return true;
    return false;
}

void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isQmlProblem(type, context, message)) {
        // The lock ends with this block, so it is not held while the earlier handler runs.
        QMutexLocker lock(&g_mutex);
        g_messages << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

QmlProblems::QmlProblems()
{
    g_previous = qInstallMessageHandler(record);
}

QmlProblems::~QmlProblems()
{
    qInstallMessageHandler(g_previous);
}

QStringList QmlProblems::take()
{
    QMutexLocker lock(&g_mutex);
    return std::exchange(g_messages, {});
}

} // namespace velorin::test
