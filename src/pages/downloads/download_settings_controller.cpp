/*
 * Lets the user pick a quality and a folder, then queues songs for download. The choices go
 * straight into the global transform settings and are saved on each change, so they outlast the
 * panel. startDownload() runs addSongsToDownloadQueue(), which copies the panel's data, closes it
 * and hands the songs, the keys or both to the download manager. The open functions at the end
 * fill the panel with either song rows or bare keys.
 */
#include "pages/downloads/download_settings_controller.h"

#include "base/logging.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "model/count_texts.h"
#include "pages/common/page_helpers.h"
#include "pages/common/song_row_variants.h"
#include "player/downloads/download_manager.h"
#include "player/downloads/download_names.h"
#include "settings/global_settings.h"

#include <QFileDialog>
#include <QPointer>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

} // namespace

DownloadSettingsEnvironment DownloadSettingsEnvironment::programDefaults()
{
    DownloadSettingsEnvironment env;
    env.manager = [] { return &DownloadManager::instance(); };
    // Returns an empty string when the user cancels, which changeFolder() relies on.
    env.pickFolder = [](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, title, start);
    };
    env.saveSettings = [] { GlobalSettings::instance().saveTransformSettings(); };
    env.close = [] { PopupLayer::instance().hide(); };
    env.showLoading = [](const QString& text) { ToastCenter::instance().showLoading(text); };
    env.hideLoading = [] { ToastCenter::instance().hideLoading(); };
    env.showSuccess = [](const QString& text) { ToastCenter::instance().showSuccess(text); };
    env.showError = [](const QString& text) { ToastCenter::instance().showError(text); };
    return env;
}

DownloadSettingsController::DownloadSettingsController(QObject* parent)
    : DownloadSettingsController({}, DownloadSettingsEnvironment::programDefaults(), parent)
{
}

// The folder is read once here; later only changeFolder() updates m_folder.
DownloadSettingsController::DownloadSettingsController(QList<SongRow> songs, DownloadSettingsEnvironment environment,
                                                       QObject* parent)
    : QObject(parent), m_songs(std::move(songs)), m_env(std::move(environment)), m_folder(currentDownloadFolder())
{
}

QVariantList DownloadSettingsController::songsVariant() const { return songRowsToVariant(m_songs); }

void DownloadSettingsController::setSongsVariant(const QVariantList& songs)
{
    m_songs = songRowsFromVariant(songs);
    emit songsChanged();
}

void DownloadSettingsController::setSongKeys(const QStringList& keys)
{
    // Keys are kept apart from m_songs, so setting one list leaves the other as it was.
    m_songKeys = keys;
    emit songsChanged();
}

QString DownloadSettingsController::title() { return pick("Download Settings", "下载配置"); }
QString DownloadSettingsController::startText() { return pick("Start Download", "开始下载"); }
QString DownloadSettingsController::locationTitle() { return pick("Download Location", "下载位置"); }
QString DownloadSettingsController::changeText() { return pick("Change", "更改"); }
QString DownloadSettingsController::qualityTitle() { return pick("Download Quality", "下载音质"); }

QVariantList DownloadSettingsController::qualities() const
{
    QVariantList out;
    // If the stored quality is not among those offered, no entry is marked selected.
    const AudioQuality chosen = GlobalSettings::instance().transform.lastDownloadAudioQuality;
    for (AudioQuality quality : offeredQualities())
        out.append(QVariantMap{{QStringLiteral("label"), qualityLabel(quality)}, {QStringLiteral("selected"), quality == chosen}});
    return out;
}

void DownloadSettingsController::chooseQuality(int index)
{
    const QList<AudioQuality> offered = offeredQualities();
    // The index counts within offeredQualities(), the order qualities() lists them in. With three
    // offered, 0 to 2 are accepted and 3 is ignored.
    if (index < 0 || index >= offered.size())
        return;
    // A reference, so the assignment below changes the global settings themselves; saving must
    // follow it.
    AudioQuality& stored = GlobalSettings::instance().transform.lastDownloadAudioQuality;
    // Choosing the current quality again neither saves nor emits a signal.
    if (stored == offered.at(index))
        return;
    stored = offered.at(index);
    m_env.saveSettings();
    emit settingsChanged();
}

void DownloadSettingsController::changeFolder()
{
    const QString chosen = m_env.pickFolder(pick("Select download location", "选择下载位置"), m_folder);
    // Cancelling keeps the earlier folder and saves nothing.
    if (chosen.isEmpty()) {
        m_env.showError(pick("No download location selected", "未选择下载位置"));
        return;
    }
    logInfo(QStringLiteral("新的下载位置：") + chosen);
    GlobalSettings::instance().transform.lastDownloadPath = chosen;
    m_env.saveSettings();
    // m_folder is also where the next folder dialog starts; it is set before the signal so that
    // listeners read the new value.
    m_folder = chosen;
    emit settingsChanged();
}

void DownloadSettingsController::startDownload()
{
    // The guarded pointer is a parameter, which the coroutine frame keeps; a capture would go with
    // the temporary lambda.
    spawn([](QPointer<DownloadSettingsController> self) -> QCoro::Task<> {
        if (self)
            co_await self->addSongsToDownloadQueue();
    }(this), QStringLiteral("加入下载队列"));
}

QCoro::Task<int> DownloadSettingsController::addSongsToDownloadQueue()
{
    // The panel goes with the popup layer: everything it needs is taken first.
    const DownloadSettingsEnvironment env = m_env;
    const QList<SongRow> songs = m_songs;
    const QStringList keys = m_songKeys;
    env.close();
    env.showLoading(QString());
    int added = 0;
    // Read from the global settings, not the panel, so it can be taken after close(). One value
    // serves both calls, even if the setting changes while the first is waiting.
    const AudioQuality quality = GlobalSettings::instance().transform.lastDownloadAudioQuality;
    try {
        if (!songs.isEmpty())
            added = co_await env.manager()->queueSongDownloads(songs, quality);
        // Adds to the first result: 3 from rows and 2 from keys are reported as 5.
        if (!keys.isEmpty())
            added += co_await env.manager()->queueSongKeyDownloads(keys, quality);
    } catch (...) {
        // Hides the loading sign before passing the error on, since the lines below are then
        // skipped.
        env.hideLoading();
        throw;
    }
    env.hideLoading();
    env.showSuccess(appLocalizations().pick(
        QStringLiteral("Added %1 to download queue").arg(englishCount(added, QStringLiteral("song"), QStringLiteral("songs"))),
        QStringLiteral("共添加 %1 首歌曲到下载队列").arg(added)));
    co_return added;
}

QCoro::Task<> openDownloadSettingsPanel(QList<SongRow> songs)
{
    // the panel makes its controller, which lives as long as the panel
    co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("DownloadSettingsPanel"),
                            {{QStringLiteral("songs"), songRowsToVariant(songs)}});
}

void showDownloadSettingsPanel(QList<SongRow> songs)
{
    spawn(openDownloadSettingsPanel(std::move(songs)), QStringLiteral("打开下载配置"));
}

void showDownloadSettingsPanelForKeys(QStringList songKeys)
{
    // The keys are moved into the parameter, so the coroutine owns them until it finishes.
    spawn([](QStringList keys) -> QCoro::Task<> {
        co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("DownloadSettingsPanel"),
                                {{QStringLiteral("songKeys"), keys}});
    }(std::move(songKeys)), QStringLiteral("打开下载配置"));
}

} // namespace velorin
