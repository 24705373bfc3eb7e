#pragma once

#include "database/song_row.h"
#include "lyrics/translation/translate_lrc.h"
#include "settings/custom_api_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// The lyrics page's text: the song's lyric (saved, else the server's), or the translation while
// it is shown, shifted by the stored offset when asked, with inline translations split when asked.
QString lyricTextForCopy(const std::optional<SongRow>& song, bool applyLyricOffset, bool separateTranslation,
                         bool showTranslation, const QString& translated);

// What the lyrics page reads and calls.
struct LyricsPageEnvironment {
    std::function<QCoro::Task<std::optional<SongRow>>(QString itemId)> loadSong;
    std::function<CustomApiSettings()> settings;
    std::function<std::shared_ptr<LyricTranslationEngine>(const CustomApiSettings&)> engineFor;
    std::function<void(const QString&)> copy;

    static LyricsPageEnvironment programDefaults();
};
LyricsPageEnvironment& lyricsPageEnvironment();

// The page at "/lyrics_info?id=": one song's whole lyric as text to copy, shift, split,
// translate and save as the song's saved lyric.
class LyricsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString songId READ songId WRITE setSongId NOTIFY songIdChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool applyLyricOffset READ applyLyricOffset NOTIFY textChanged)
    Q_PROPERTY(bool separateTranslation READ separateTranslation NOTIFY textChanged)
    Q_PROPERTY(bool showTranslation READ showTranslation NOTIFY textChanged)
    Q_PROPERTY(bool translating READ translating NOTIFY textChanged)
    // The "More" menu's entries in their present wording.
    Q_PROPERTY(QString offsetEntry READ offsetEntry NOTIFY textChanged)
    Q_PROPERTY(QString separateEntry READ separateEntry NOTIFY textChanged)
    Q_PROPERTY(QString translateEntry READ translateEntry NOTIFY textChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit LyricsPageController(QObject* parent = nullptr);
    LyricsPageController(LyricsPageEnvironment env, QObject* parent = nullptr);

    QString songId() const { return m_songId; }
    void setSongId(const QString& id);
    QString text() const;
    bool applyLyricOffset() const { return m_applyOffset; }
    bool separateTranslation() const { return m_separate; }
    bool showTranslation() const { return m_showTranslation; }
    bool translating() const { return m_translating; }
    QString offsetEntry() const;
    QString separateEntry() const;
    QString translateEntry() const;
    static QVariantMap texts();

    Q_INVOKABLE void copy();
    Q_INVOKABLE void toggleApplyLyricOffset();
    Q_INVOKABLE void toggleSeparateTranslation();
    Q_INVOKABLE void toggleTranslation();
    Q_INVOKABLE void saveChanges();

    QCoro::Task<> loadRun(QString id);
    QCoro::Task<> translateRun();
    QCoro::Task<> saveRun();

signals:
    void songIdChanged();
    void textChanged();

private:
    LyricsPageEnvironment m_env;
    QString m_songId;
    std::optional<SongRow> m_song;
    bool m_applyOffset = true;
    bool m_separate = false;
    bool m_showTranslation = false;
    bool m_translating = false;
    QString m_translated;
    std::shared_ptr<TranslationCache> m_cache = std::make_shared<TranslationCache>();
};

} // namespace velorin
