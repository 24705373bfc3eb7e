/*
 * Holds the chosen feedback type and turns it into a mail link whose subject carries the app
 * version, build number and type label. Sending needs a type: without one the user gets a toast
 * and the attempt is counted, and that count decides when the latest log is offered. Selection and
 * count share one changed signal, so the type rows and the log offer are refreshed together.
 */
#include "feedback_controller.h"

#include "app/links/open_link.h"
#include "app/maker/maker_addresses.h"
#include "app/router/app_router.h"
#include "app/startup/app_globals.h"
#include "components/toast/toasts.h"
#include "pages/settings/settings_texts.h"

#include <QUrlQuery>

namespace velorin {

QString feedbackTypeLabel(int type)
{
    // The values are the same 0 to 2 that types() lists; anything else is labelled "Other".
    switch (type) {
    case 0: return settingsText("Problem Feedback", "问题反馈");
    case 1: return settingsText("Feature Request", "功能建议");
    default: return settingsText("Other", "其他");
    }
}

FeedbackController::FeedbackController(QObject* parent)
    : FeedbackController(appGlobals().version, appGlobals().buildNumber, parent)
{
}

FeedbackController::FeedbackController(QString version, QString buildNumber, QObject* parent)
    : QObject(parent), m_version(std::move(version)), m_buildNumber(std::move(buildNumber))
{
}

QVariantMap FeedbackController::texts()
{
    return settingsTexts({
        {"title", "Feedback and Suggestions", "反馈与建议"},
        {"type", "Type", "类型"},
        {"mail", "Send by Email", "通过邮件发送"},
        {"issue", "Issue on Github", "在 Github 上提 Issue"},
        {"latestLog", "Latest Log", "最新日志"},
    });
}

QVariantList FeedbackController::types() const
{
    QVariantList rows;
    for (int type = 0; type < 3; ++type)
        rows << QVariantMap{{QStringLiteral("label"), feedbackTypeLabel(type)},
                            {QStringLiteral("value"), type},
                            {QStringLiteral("selected"), type == m_selected}};
    // While m_selected is still -1, no row is marked as selected.
    return rows;
}

void FeedbackController::selectType(int type)
{
    // Values outside the three types are ignored, so a selection once made cannot go back to
    // "none".
    if (type < 0 || type > 2)
        return;
    m_selected = type;
    emit changed();
}

QUrl FeedbackController::mailLink(int type) const
{
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(makerAddresses().feedbackMail);
    QUrlQuery query;
    // Version 1.2.0, build 34 and type 0 in English give the subject 【Velorinv1.2.0+34】【Problem
    // Feedback】.
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("【Velorinv") + m_version + u'+' + m_buildNumber
                                                      + QStringLiteral("】【") + feedbackTypeLabel(type) + QStringLiteral("】"));
    query.addQueryItem(QStringLiteral("body"), QString());
    link.setQuery(query);
    return link;
}

void FeedbackController::sendFeedbackMail()
{
    if (m_selected < 0) {
        showPlainToast(settingsText("Please select feedback type", "请选择反馈类型"));
        // Attempts add up and a later selection does not clear them; the third makes
        // offersLatestLog() true.
        ++m_missingTypeCount;
        emit changed();
        return;
    }
    if (!openUrlWithDesktop(mailLink(m_selected)))
        showErrorToast(settingsText("No mail program could be opened", "无法打开邮件程序"));
}

void FeedbackController::openIssues() { openLink(makerAddresses().issueTracker); }
void FeedbackController::openLatestLog() { AppRouter::instance().pushNamed(QStringLiteral("logViewer")); }

} // namespace velorin
