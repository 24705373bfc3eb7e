#pragma once

#include "app/covers/cover_decoder.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velorin {

// The custom background page: a picture for the window's background and its blur, previewed
// and stored on Save. It opens with the stored picture and blur, so Save without an import
// keeps them.
class CustomBackgroundController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QUrl previewSource READ previewSource NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(QString blurText READ blurText NOTIFY changed)
public:
    // The picked file's path, or empty when the dialog was cancelled.
    using PickImage = std::function<QString()>;

    explicit CustomBackgroundController(QObject* parent = nullptr);
    CustomBackgroundController(PickImage pick, QString folder, QObject* parent = nullptr);
    // Leaving the page tidies the background folder (tidyBackgroundFolder).
    ~CustomBackgroundController() override;

    static QVariantMap texts();
    QUrl previewSource() const;
    double blur() const { return m_blur; }
    void setBlur(double blur);
    QString blurText() const;
    const std::optional<QString>& chosenPath() const { return m_path; }

    // Opens the file dialog and copies the picture into the background folder, unless the
    // window could not show it; a refusal says why. Ignored while an import runs.
    Q_INVOKABLE void importImage();
    QCoro::Task<> importPicked(QString picked);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset();

signals:
    void changed();

private:
    PickImage m_pick;
    QString m_folder;
    std::optional<QString> m_path;
    double m_blur = 0.0;
    bool m_importing = false;
};

// What became of a picked picture: its copy in the background folder, or why there is none.
struct BackgroundImport {
    enum class Outcome { copied, failed, notAPicture, tooLarge };
    Outcome outcome = Outcome::failed;
    QString path;   // the copy, when copied
};

// Copies `source` into `folder` as "<milliseconds>.jpg", readable by the user alone, when it is a
// whole picture that the window's decoder shows within `limits`: a device, a file that is no
// picture or is cut off, and a picture too large by its header are refused, and no copy stays.
// Reads and decodes the file: run it off the UI thread.
BackgroundImport importBackgroundFile(const QString& source, const QString& folder, qint64 nowMs,
                                      CoverDecodeLimits limits = {});

// Deletes every file directly in `folder` (an absolute path) but the `kept` ones, off the UI
// thread: the pictures imported and then replaced go. Answers the number deleted.
QCoro::Task<int> tidyBackgroundFolder(QString folder, QStringList kept);

} // namespace velorin
