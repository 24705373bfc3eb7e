#pragma once

#include "pages/transfer/frame_source.h"
#include "transfer/transfer_entry.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velorin {

class TransferSender;

struct QrScanEnvironment {
    std::function<std::unique_ptr<FrameSource>()> frameSource;
    // Asks the user for a picture file; empty when none was chosen.
    std::function<QString()> pickPicture;
    OpenSenderPage openSender;

    static QrScanEnvironment programDefaults();
};

// The scan page: reads QR codes from the frame source and opens the send page for the code.
class QrScanController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool showCameraSwitch READ showCameraSwitch NOTIFY changed)
    Q_PROPERTY(bool frontCamera READ frontCamera NOTIFY changed)
    Q_PROPERTY(int torch READ torch NOTIFY changed)
    Q_PROPERTY(QUrl pictureUrl READ pictureUrl NOTIFY changed)
    Q_PROPERTY(bool canPickPicture READ canPickPicture NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString openText READ openText CONSTANT)
    Q_PROPERTY(QString pickText READ pickText CONSTANT)
public:
    explicit QrScanController(QObject* parent = nullptr);
    explicit QrScanController(QrScanEnvironment env, QObject* parent = nullptr);
    ~QrScanController() override;

    QString resultText() const;
    bool canOpen() const { return !m_codes.isEmpty(); }
    bool hasError() const;
    QString errorMessage() const;
    QString errorDetail() const;
    bool running() const;
    bool showCameraSwitch() const;
    bool frontCamera() const;
    int torch() const;
    QUrl pictureUrl() const { return m_pictureUrl; }
    bool canPickPicture() const;
    static QString title();
    static QString openText();
    static QString pickText();
    FrameSource* source() const { return m_source.get(); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void pickPicture();
    // Reads a picture file as the frame (what "pick" does with the chosen file).
    Q_INVOKABLE bool loadPicture(const QString& path);
    Q_INVOKABLE void toggleTorch();
    Q_INVOKABLE void switchCamera();
    Q_INVOKABLE void open();

    // The codes of the latest frame.
    void onFrame(const QImage& picture);

signals:
    void changed();

private:
    QrScanEnvironment m_env;
    std::unique_ptr<FrameSource> m_source;
    std::unique_ptr<TransferSender> m_sender;
    QStringList m_codes;
    QUrl m_pictureUrl;
};

} // namespace velorin
