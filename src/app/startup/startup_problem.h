#pragma once

#include <QString>

#include <exception>

namespace velorin {

class AppLocalizations;

// What the window says about a problem met at start-up or with the database: a title, what
// the user can do, and whether the program can go on behind it (the message can be closed).
struct StartupProblemText {
    QString title;
    QString advice;
    bool closable = true;
};

// The program's own words for the problems the window explains; each begins with its prefix.
inline const QString kDatabaseOpenFailed = QStringLiteral("数据库打开失败：");
inline const QString kDatabaseNotWritable = QStringLiteral("数据库无法写入：");
inline const QString kDatabaseDamaged = QStringLiteral("数据库已损坏：");
inline const QString kDatabaseNewer = QStringLiteral("数据库来自更新的版本：");
inline const QString kSettingsSetAside = QStringLiteral("配置文件无法读取：");

// The words for a database that could not be opened: the prefix of its kind (damaged, newer,
// or any other failure), the reason, and the file.
QString databaseOpenProblem(std::exception_ptr error, const QString& file);
// The words for settings that could not be read and were kept aside as `backup`.
QString settingsSetAsideProblem(const QString& backup);

// The title and advice for `words`, in the language of `texts`.
StartupProblemText startupProblemText(const QString& words, const AppLocalizations& texts);

} // namespace velorin
