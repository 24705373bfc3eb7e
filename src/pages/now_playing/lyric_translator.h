#pragma once

#include "lyrics/translation/translate_lrc.h"
#include "pages/now_playing/lyric_lines.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class PlayerService;
struct QueueItem;

// "Translate Lyrics" of the lyric view: translates the playing song's lyric line by line with the
// configured service and shows each translation under its line. While it runs the view says it is
// translating; translations are kept for the whole run of the program, so a later run sends only
// the lines that failed or are new. A run that got nothing from the service says so, and shows
// the lyric as it was.
class LyricTranslator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LyricLines* lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(bool translating READ translating NOTIFY stateChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY stateChanged)
    Q_PROPERTY(QString translateText READ translateText CONSTANT)
    Q_PROPERTY(QString translatingText READ translatingText NOTIFY stateChanged)
public:
    struct Hooks {
        std::function<CustomApiSettings()> settings;
        std::function<void(const QString&)> showPlainToast;
        std::function<void(const QString&)> showErrorToast;
        std::function<std::shared_ptr<LyricTranslationEngine>(const CustomApiSettings&)> engineFor;
    };

    explicit LyricTranslator(QObject* parent = nullptr);
    LyricTranslator(PlayerService& player, Hooks hooks, QObject* parent = nullptr);
    ~LyricTranslator() override;

    LyricLines* lines() const { return m_lines; }
    void setLines(LyricLines* lines);
    bool translating() const { return m_translating; }
    bool showing() const { return m_showing; }
    QString translateText() const;
    QString translatingText() const;

    // Starts a translation of the playing song's lyric, or shows the one made before.
    Q_INVOKABLE void translate();
    // The translation run of the last translate(), for tests to wait on.
    QCoro::Task<> run();

    static std::shared_ptr<TranslationCache> sharedCache();

signals:
    void linesChanged();
    void stateChanged();

private:
    void onItemChanged(const std::optional<QueueItem>& item);
    void showTranslated();

    PlayerService& m_player;
    Hooks m_hooks;
    QPointer<LyricLines> m_lines;
    QString m_songId;
    QString m_source;
    QString m_translated;
    bool m_translating = false;
    bool m_showing = false;
    int m_done = 0;
    int m_total = 0;
};

} // namespace velorin
