/*
 * Sets up and clears the app-wide state a settings page runs on, and drives the page's items by
 * object name. The constructor opens the preference store and the secret box on files in the
 * fixture's own temporary folder, before a page is loaded with open(); the destructor closes both
 * again. These are singletons, so two fixtures alive at once would close each other's files. Toast
 * messages are collected in one string shared by the whole process, which each new fixture empties
 * and newestNotification() reads.
 */
#include "settings_page_fixture.h"

#include "app/router/app_router.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"
#include "settings/load_settings.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QDir>
#include <utility>
#include <QtTest>

namespace velorin::test {

namespace {

QString& newestToast()
{
    static QString text;
    return text;
}

// Follows both kinds of toast from the first fixture on, so the newest one is known whichever it was.
void followToasts()
{
    static bool following = false;
    // exchange() returns the old value: false on the first call, which goes on to connect, and
    // true later, so further fixtures add no second connection.
    if (std::exchange(following, true))
        return;
    ToastCenter& center = ToastCenter::instance();
    NotificationList* list = center.notifications();
    QObject::connect(list, &QAbstractItemModel::rowsInserted, list, [list](const QModelIndex&, int, int last) {
        newestToast() = list->data(list->index(last), NotificationList::MessageRole).toString();
    });
    QObject::connect(&center, &ToastCenter::plainToastChanged, &center, [&center] {
        // A change that leaves no plain toast up is passed over, so the last message can still be
        // read after it has gone.
        if (center.plainToastShown())
            newestToast() = center.plainToastMessage();
    });
}

} // namespace

// storeFile is built from folder, so folder has to stay declared before it in the struct.
SettingsPageFixture::SettingsPageFixture(const char* locale, QSize size)
    : storeFile(QDir(folder.support()).filePath(QStringLiteral("preferences.json"))), view(size)
{
    setAppLocale(QLocale(QString::fromLatin1(locale)));
    followToasts();
    newestToast().clear();
    PreferenceStore::instance().open(storeFile);
    SecretBox::instance().openWithKeyFile(QDir(folder.support()).filePath(QStringLiteral("secret.key")));
    GlobalSettings::instance().reset();
    AppRouter::instance().go(QStringLiteral("/"));
}

SettingsPageFixture::~SettingsPageFixture()
{
    // the popup layer is app-wide: a dialog left open would cover the next page
    PopupLayer::instance().hide();
    waitUntil([] { return !PopupLayer::instance().isVisible(); });
    PreferenceStore::instance().close();
    SecretBox::instance().close();
    GlobalSettings::instance().reset();
}

bool SettingsPageFixture::open(const QString& page)
{
    return view.load(QmlTestView::withAppLayers(page + QStringLiteral(" { anchors.fill: parent }")));
}

void SettingsPageFixture::restart()
{
    // Flushed before the store closes, so the file opened again below holds what the page changed.
    // The reset in between makes sure that later values come from that file and not from memory.
    PreferenceStore::instance().flush();
    PreferenceStore::instance().close();
    SecretBox::instance().close();
    GlobalSettings::instance().reset();
    PreferenceStore::instance().open(storeFile);
    SecretBox::instance().openWithKeyFile(QDir(folder.support()).filePath(QStringLiteral("secret.key")));
    runTask(loadSettings());
}

void SettingsPageFixture::click(const QString& name)
{
    QQuickItem* item = view.get(name);
    if (item)
        view.click(item);
}

QString SettingsPageFixture::textOf(const QString& name)
{
    QQuickItem* item = view.get(name);
    return item ? item->property("text").toString() : QString();
}

void SettingsPageFixture::choose(const QString& menuTile, int index)
{
    click(menuTile);
    // For example, menuTile "themeTile" with index 1 waits for "themeTileOption_1", as the entry
    // only becomes visible once the menu is open.
    const QString entry = menuTile + QStringLiteral("Option_") + QString::number(index);
    QVERIFY2(waitUntil([&] { return view.find(entry, true) != nullptr; }), qPrintable(entry));
    click(entry);
}

QString newestNotification()
{
    // a plain toast still up is the newest when nothing was recorded after the fixture began
    const ToastCenter& center = ToastCenter::instance();
    if (newestToast().isEmpty() && center.plainToastShown())
        return center.plainToastMessage();
    return newestToast();
}

} // namespace velorin::test
