#pragma once

#include <QImage>
#include <QObject>

namespace velorin {

// Where the scan page's pictures come from: a camera, or a picture file where there is none.
class FrameSource : public QObject {
    Q_OBJECT
public:
    enum class Error { none, notInitialised, permissionDenied, unsupported, generic };
    enum class Torch { unavailable, automatic, off, on };

    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual int cameraCount() const = 0;
    virtual bool frontCamera() const { return false; }
    virtual void switchCamera() {}
    virtual Torch torch() const { return Torch::unavailable; }
    virtual void toggleTorch() {}
    virtual Error error() const = 0;
    virtual QString errorDetail() const { return {}; }

signals:
    void frame(const QImage& picture);
    void stateChanged();
};

// No camera: every picture is one the user picks from a file. Reports scanning as
// unsupported until a picture was read.
class ImageFileFrameSource : public FrameSource {
    Q_OBJECT
public:
    using FrameSource::FrameSource;

    void start() override {}
    void stop() override {}
    bool running() const override { return false; }
    int cameraCount() const override { return 0; }
    Error error() const override { return m_picture.isNull() ? Error::unsupported : Error::none; }
    QString errorDetail() const override { return m_detail; }
    const QImage& picture() const { return m_picture; }

    // Reads the file and hands its picture on; false when it holds no picture.
    bool load(const QString& path);

private:
    QImage m_picture;
    QString m_detail;
};

} // namespace velorin
