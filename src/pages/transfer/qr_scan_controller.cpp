/*
 * Turns pictures from a FrameSource into QR code texts and starts a transfer with the first of
 * them. Pictures the source emits go to onFrame, which decodes them and replaces m_codes;
 * resultText, canOpen and open() then work from that list. Error, torch and camera state is read
 * from the source on demand, so its stateChanged signal is passed on as changed(), the single
 * notification for all bindable state. The source, the picture chooser and the sender page come
 * from QrScanEnvironment, so a caller can supply its own.
 */
#include "pages/transfer/qr_scan_controller.h"

#include "base/task.h"
#include "model/app_localizations.h"
#include "pages/transfer/qr_decoder.h"
#include "transfer/transfer_sender.h"

#include <QFileDialog>
#include <QGuiApplication>

namespace velorin {
namespace {

QString pick(const char* en, const char* zh) { return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh)); }

} // namespace

QrScanEnvironment QrScanEnvironment::programDefaults()
{
    QrScanEnvironment env;
    // No camera layer on this platform yet: pictures come from files.
    env.frameSource = [] { return std::make_unique<ImageFileFrameSource>(); };
    // A cancelled dialog returns a null string, which pickPicture() takes as no choice.
    env.pickPicture = [] {
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    };
    env.openSender = programSenderPage();
    return env;
}

QrScanController::QrScanController(QObject* parent) : QrScanController(QrScanEnvironment::programDefaults(), parent) {}

QrScanController::QrScanController(QrScanEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_sender(std::make_unique<TransferSender>())
{
    // Without a factory the controller falls back to picture files. The source has to exist before
    // the connections below are made.
    m_source = m_env.frameSource ? m_env.frameSource() : std::make_unique<ImageFileFrameSource>();
    connect(m_source.get(), &FrameSource::frame, this, &QrScanController::onFrame);
    connect(m_source.get(), &FrameSource::stateChanged, this, &QrScanController::changed);
    // A camera runs only while the program is in front.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_source->start();
        else if (state == Qt::ApplicationInactive)
            m_source->stop();
    });
}

QrScanController::~QrScanController()
{
    if (m_source)
        m_source->stop();
}

QString QrScanController::resultText() const
{
    // With no codes this is the scanning text; with codes "abc" and "def" it is "Scan Result:
    // abc", the same entry that open() uses.
    if (m_codes.isEmpty())
        return pick("Scanning QR Code...", "正在扫描二维码...");
    return pick("Scan Result", "扫描结果") + QStringLiteral(": ") + m_codes.first();
}

bool QrScanController::hasError() const { return m_source->error() != FrameSource::Error::none; }

QString QrScanController::errorMessage() const
{
    switch (m_source->error()) {
    case FrameSource::Error::none: return {};
    case FrameSource::Error::notInitialised: return QStringLiteral("Controller not ready.");
    case FrameSource::Error::permissionDenied: return QStringLiteral("Permission denied");
    case FrameSource::Error::unsupported: return QStringLiteral("Scanning is unsupported on this device");
    // Leaves the switch for the shared text below, which also covers a value that has no case
    // here.
    case FrameSource::Error::generic: break;
    }
    return QStringLiteral("Generic Error");
}

QString QrScanController::errorDetail() const { return m_source->errorDetail(); }
bool QrScanController::running() const { return m_source->running(); }
bool QrScanController::showCameraSwitch() const { return m_source->running() && m_source->cameraCount() > 1; }
bool QrScanController::frontCamera() const { return m_source->frontCamera(); }
// -1 stands for a source that is not running, as distinct from the torch states of a running one.
int QrScanController::torch() const { return m_source->running() ? int(m_source->torch()) : -1; }
// File choosing depends on the concrete source type, so another kind of source turns it off;
// loadPicture makes the same check.
bool QrScanController::canPickPicture() const { return qobject_cast<ImageFileFrameSource*>(m_source.get()) != nullptr; }

QString QrScanController::title() { return pick("Scan QR Code", "扫描二维码"); }
QString QrScanController::openText() { return pick("Open", "打开"); }
QString QrScanController::pickText() { return pick("Choose Picture", "选择图片"); }

void QrScanController::start() { m_source->start(); }
void QrScanController::stop() { m_source->stop(); }
void QrScanController::toggleTorch() { m_source->toggleTorch(); }
void QrScanController::switchCamera() { m_source->switchCamera(); }

void QrScanController::pickPicture()
{
    const QString path = m_env.pickPicture ? m_env.pickPicture() : QString();
    if (!path.isEmpty())
        loadPicture(path);
}

bool QrScanController::loadPicture(const QString& path)
{
    auto* files = qobject_cast<ImageFileFrameSource*>(m_source.get());
    // On failure the previous picture URL stays and changed() is not emitted from here.
    if (!files || !files->load(path))
        return false;
    m_pictureUrl = QUrl::fromLocalFile(path);
    emit changed();
    return true;
}

void QrScanController::onFrame(const QImage& picture)
{
    // Replaces the list instead of adding to it, so a frame that yields no codes also turns
    // canOpen off.
    m_codes = decodeQrCodes(picture);
    emit changed();
}

void QrScanController::open()
{
    if (m_codes.isEmpty())
        return;
    spawn(openTransferAsSender(*m_sender, m_codes.first(), m_env.openSender), QStringLiteral("扫描结果"));
}

} // namespace velorin
