#pragma once

#include <QByteArray>
#include <QString>

namespace velorin::test {

// The dark or the light theme for as long as it lives; the light one again after.
class ThemeScope {
public:
    explicit ThemeScope(bool dark);
    ~ThemeScope();
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;
};

// Pictures of pages for a person to look at, one set per row: each language in each theme.
// They are taken only when VELORIN_PAGE_SHOTS names a folder.
class PageShots {
public:
    // The folder the pictures go to; empty when none are wanted.
    static QString folder();
    // The rows of a picture test: columns "locale" (QString) and "dark" (bool).
    static void addRows();
    // The language of the current row, for the page's fixture.
    static QByteArray rowLocale();

    // Shows the current row's theme while it lives.
    PageShots();
    // Where the picture `name` of this row goes: `name`_<theme>_<locale>.png in the folder.
    QString path(const QString& name) const;

private:
    ThemeScope m_theme;
    QString m_suffix;
};

} // namespace velorin::test
