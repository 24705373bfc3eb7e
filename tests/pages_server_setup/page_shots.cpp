/*
 * Feeds picture tests with four rows, two locales in two themes each. addRows declares the columns
 * and the constructor fetches them from the current row through QFETCH, so a PageShots has to be
 * built inside a test function that runs on those rows.
 */
#include "page_shots.h"

#include "app/theme/app_theme.h"

#include <QDir>
#include <QtTest>

namespace velorin::test {

ThemeScope::ThemeScope(bool dark)
{
    AppTheme::instance().setThemeMode(dark ? AppTheme::Mode::dark : AppTheme::Mode::light);
}

ThemeScope::~ThemeScope() { AppTheme::instance().setThemeMode(AppTheme::Mode::light); }

QString PageShots::folder() { return qEnvironmentVariable("VELORIN_PAGE_SHOTS"); }

void PageShots::addRows()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("dark");
    QTest::newRow("en light") << "en" << false;
    QTest::newRow("zh dark") << "zh" << true;
    QTest::newRow("en dark") << "en" << true;
    QTest::newRow("zh light") << "zh" << false;
}

QByteArray PageShots::rowLocale()
{
    QFETCH(QString, locale);
    return locale.toLatin1();
}

namespace {

bool rowDark()
{
    QFETCH(bool, dark);
    return dark;
}

} // namespace

// For the row "zh dark" the suffix becomes _dark_zh.png, so path("home") ends in home_dark_zh.png.
PageShots::PageShots()
    : m_theme(rowDark()), m_suffix(QStringLiteral("_%1_%2.png").arg(rowDark() ? "dark" : "light", rowLocale()))
{
}

QString PageShots::path(const QString& name) const { return QDir(folder()).filePath(name + m_suffix); }

} // namespace velorin::test
