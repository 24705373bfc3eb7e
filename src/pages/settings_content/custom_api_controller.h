#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The custom API page: the user's lyric, cover and song-page services, the Authorization value
// sent to them, and the lyric translation engine.
class CustomApiController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // The stored texts, read once when the page opens: { authentication, lyricUrl, … }.
    Q_PROPERTY(QVariantMap initialTexts READ initialTexts CONSTANT)
    Q_PROPERTY(bool preferServerApi READ preferServerApi NOTIFY changed)
    Q_PROPERTY(bool requestAlbumCover READ requestAlbumCover NOTIFY changed)
    Q_PROPERTY(bool requestArtistImage READ requestArtistImage NOTIFY changed)
    Q_PROPERTY(bool hasLastRequest READ hasLastRequest NOTIFY changed)
    Q_PROPERTY(QString pathReplacementNote READ pathReplacementNote NOTIFY changed)
    Q_PROPERTY(QString targetLanguageText READ targetLanguageText NOTIFY changed)
    Q_PROPERTY(QVariantList targetLanguageOptions READ targetLanguageOptions NOTIFY changed)
    Q_PROPERTY(QString translationTypeText READ translationTypeText NOTIFY changed)
    Q_PROPERTY(QVariantList translationTypeOptions READ translationTypeOptions NOTIFY changed)
    Q_PROPERTY(bool baidu READ baidu NOTIFY changed)
public:
    explicit CustomApiController(QObject* parent = nullptr);

    static QVariantMap texts();
    QVariantMap initialTexts() const { return m_initialTexts; }
    bool preferServerApi() const;
    bool requestAlbumCover() const;
    bool requestArtistImage() const;
    bool hasLastRequest() const;
    QString pathReplacementNote() const;
    QString targetLanguageText() const;
    QVariantList targetLanguageOptions() const;
    QString translationTypeText() const;
    QVariantList translationTypeOptions() const;
    bool baidu() const;

    // A plain text field changed ("authentication", "translationAppId", "translationAppKey",
    // "songDetailPathRegex"): stored as typed.
    Q_INVOKABLE void editText(const QString& field, const QString& text);
    // An address field was left: an empty text clears it, an http(s) address is stored, anything
    // else is refused with a message and the stored address stays. True when stored.
    Q_INVOKABLE bool commitAddress(const QString& field, const QString& text);
    Q_INVOKABLE void setPreferServerApi(bool on);
    Q_INVOKABLE void setRequestAlbumCover(bool on);
    Q_INVOKABLE void setRequestArtistImage(bool on);
    Q_INVOKABLE void chooseTargetLanguage(int language);
    Q_INVOKABLE void chooseTranslationType(int type);
    Q_INVOKABLE void openLastRequest();
    Q_INVOKABLE void openDocumentation();
    Q_INVOKABLE void openBaiduDeveloper();
    Q_INVOKABLE QString baiduHost() const;

signals:
    void changed();

private:
    void store();

    QVariantMap m_initialTexts;
    QString m_pathText;
};

// Whether a service address may be stored: empty, or an http(s) address with a host.
bool isAcceptableServiceAddress(const QString& text);

} // namespace velorin
