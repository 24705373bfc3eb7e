#pragma once

#include "player/dlna/dlna_renderer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <chrono>
#include <optional>

namespace velorin {

// What the DLNA back-end needs of a casting client: the renderers found, the connected
// renderer's transport state, and the transport operations. Every operation checks the
// client's state first; a refused or failed one is logged and answers nothing.
class DlnaClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<DlnaRenderer> renderers() const = 0;
    virtual std::optional<DlnaRenderer> connectedRenderer() const = 0;
    virtual DlnaCastState castState() const = 0;

    virtual void connectRenderer(const QString& udn) = 0;
    virtual void disconnectRenderer() = 0;

    // Hands the renderer a URL to play (SetAVTransportURI) and starts it.
    virtual QCoro::Task<> cast(QString url, QString title) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> setPosition(std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<std::optional<std::chrono::milliseconds>> position() = 0;

signals:
    void renderersChanged(const QList<DlnaRenderer>& renderers);
    void castStateChanged(DlnaCastState state);
    void connectionChanged(bool connected);
};

// A client that finds nothing and does nothing (no network at hand).
class NullDlnaClient : public DlnaClient {
public:
    using DlnaClient::DlnaClient;
    QList<DlnaRenderer> renderers() const override { return {}; }
    std::optional<DlnaRenderer> connectedRenderer() const override { return std::nullopt; }
    DlnaCastState castState() const override { return DlnaCastState::noAudio; }
    void connectRenderer(const QString&) override {}
    void disconnectRenderer() override {}
    QCoro::Task<> cast(QString, QString) override { co_return; }
    QCoro::Task<> play() override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> setPosition(std::chrono::milliseconds) override { co_return; }
    QCoro::Task<std::optional<std::chrono::milliseconds>> position() override { co_return std::nullopt; }
};

} // namespace velorin
