#include "settings_page_fixture.h"

#include "app/router/app_router.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"
#include "settings/load_settings.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QDir>
#include <QtTest>

namespace velorin::test {

SettingsPageFixture::SettingsPageFixture(const char* locale, QSize size)
    : storeFile(QDir(folder.support()).filePath(QStringLiteral("preferences.json"))), view(size)
{
    setAppLocale(QLocale(QString::fromLatin1(locale)));
    PreferenceStore::instance().open(storeFile);
    SecretBox::instance().openWithKeyFile(QDir(folder.support()).filePath(QStringLiteral("secret.key")));
    GlobalSettings::instance().reset();
    AppRouter::instance().go(QStringLiteral("/"));
}

SettingsPageFixture::~SettingsPageFixture()
{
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
    const QString entry = menuTile + QStringLiteral("Option_") + QString::number(index);
    QVERIFY2(waitUntil([&] { return view.find(entry, true) != nullptr; }), qPrintable(entry));
    click(entry);
}

QString newestNotification()
{
    NotificationList* list = ToastCenter::instance().notifications();
    if (list->rowCount() > 0)
        return list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
    return ToastCenter::instance().plainToastMessage();
}

} // namespace velorin::test
