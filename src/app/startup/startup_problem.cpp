/*
 * Writes and reads the problem strings that the window explains. databaseOpenProblem and
 * settingsSetAsideProblem put a fixed prefix before the details, and startupProblemText recognises
 * that prefix to choose the title, the advice and whether the message can be closed. The prefix is
 * the only link between the two sides, so both have to use the constants of the header.
 */
#include "app/startup/startup_problem.h"

#include "database/database_problem.h"
#include "model/app_localizations.h"


namespace velorin {

// Rethrows the error to learn its type. A damaged database with the reason "bad page" and the file
// /d/a.db gives kDatabaseDamaged, "bad page", a line break and /d/a.db. `error` must not be null.
QString databaseOpenProblem(std::exception_ptr error, const QString& file)
{
    // Stays in place for any error that is not a DatabaseProblem; one that is not a std::exception
    // either leaves the reason empty as well.
    QString prefix = kDatabaseOpenFailed;
    QString reason;
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseProblem& e) {
        // Each kind other than damaged is worded as newer, so a further kind would need its own
        // case here.
        prefix = e.kind() == DatabaseProblem::Kind::damaged ? kDatabaseDamaged : kDatabaseNewer;
        reason = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // The file is added whatever was caught, because the advice for these prefixes speaks of the
    // file named below.
    return prefix + reason + QStringLiteral("\n") + file;
}

QString settingsSetAsideProblem(const QString& backup)
{
    return kSettingsSetAside + backup;
}

// Tests the prefixes in turn. None of them begins another, so the order of the tests does not
// affect the result. `words` has to start with the prefix exactly: text put in front of it, even a
// space, leads to the general message at the end.
StartupProblemText startupProblemText(const QString& words, const AppLocalizations& texts)
{
    // The prefix databaseWriteErrorText sets when a write was refused. The message can be closed,
    // as the program goes on behind it.
    if (words.startsWith(kDatabaseNotWritable))
        return {texts.pick(QStringLiteral("Your library cannot be saved"), QStringLiteral("音乐库无法保存")),
                texts.pick(QStringLiteral("The library database, or the folder it is in, is read-only, so nothing new "
                                          "(synced songs, plays, playlists) can be kept. Give your user write access to "
                                          "that folder, or free space on its disk, then start Velorin again."),
                           QStringLiteral("音乐库数据库或其所在文件夹是只读的，新的内容（同步的歌曲、播放记录、歌单）都无法保存。"
                                          "请给当前用户该文件夹的写入权限，或清理所在磁盘的空间，然后重新启动 Velorin。")),
                true};
    // Cannot be closed, like the other two cases where the database was not opened for use: there
    // is no library to go on with.
    if (words.startsWith(kDatabaseDamaged))
        return {texts.pick(QStringLiteral("The library database is damaged"), QStringLiteral("音乐库数据库已损坏")),
                texts.pick(QStringLiteral("Its check found errors, so Velorin did not use it. Quit Velorin and move the file "
                                          "named below to another folder: at the next start Velorin makes a new library "
                                          "and syncs it from your servers again. Your servers and settings stay."),
                           QStringLiteral("检查发现错误，Velorin 没有使用它。请退出 Velorin，把下面列出的文件移到别的文件夹："
                                          "下次启动时 Velorin 会新建音乐库并从服务器重新同步。服务器和设置都会保留。")),
                false};
    if (words.startsWith(kDatabaseNewer))
        return {texts.pick(QStringLiteral("This library was made by a newer Velorin"),
                           QStringLiteral("此音乐库来自更新版本的 Velorin")),
                texts.pick(QStringLiteral("It was left exactly as it is. Use the newer version of Velorin, or quit and move "
                                          "the file named below to another folder to start with a new library."),
                           QStringLiteral("它保持原样，未被改动。请使用更新版本的 Velorin，或退出后把下面列出的文件移到别的文件夹，"
                                          "以新建音乐库。")),
                false};
    if (words.startsWith(kDatabaseOpenFailed))
        return {texts.pick(QStringLiteral("The library database could not be opened"),
                           QStringLiteral("无法打开音乐库数据库")),
                texts.pick(QStringLiteral("Velorin keeps your library and plays in the file named below. Check that its folder "
                                          "exists and that you may write there, and that the disk has free space, then "
                                          "start Velorin again."),
                           QStringLiteral("Velorin 把音乐库和播放记录保存在下面列出的文件中。请确认其所在文件夹存在且可写入、"
                                          "磁盘还有空间，然后重新启动 Velorin。")),
                false};
    // Closable, because the program runs on with default settings; only the sign-in has to be
    // repeated.
    if (words.startsWith(kSettingsSetAside))
        return {texts.pick(QStringLiteral("Your settings could not be read"), QStringLiteral("设置无法读取")),
                texts.pick(QStringLiteral("They were set aside as the file named below, and Velorin started with its "
                                          "defaults. The libraries of your servers are still on this computer: sign in to "
                                          "a server again to use its library."),
                           QStringLiteral("原设置已另存为下面列出的文件，Velorin 以默认设置启动。服务器的音乐库仍保存在本机："
                                          "重新登录服务器即可继续使用。")),
                true};
    // Text with no known prefix ends here, an empty one too. The advice is general, but
    // showStartupError still hands the full text to the view, so the details are not lost.
    return {texts.pick(QStringLiteral("Velorin could not finish starting"), QStringLiteral("Velorin 未能完成启动")),
            texts.pick(QStringLiteral("Start Velorin again. If this keeps happening, the log folder holds the details."),
                       QStringLiteral("请重新启动 Velorin。如果问题反复出现，日志文件夹中有详细信息。")),
            true};
}

} // namespace velorin
