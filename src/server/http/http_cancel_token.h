#pragma once

#include <QObject>

namespace velorin {

// Cancels every request that carries it, at once and for good.
class HttpCancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace velorin
