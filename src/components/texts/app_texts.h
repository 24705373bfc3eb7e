#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The user texts of the shared controls for QML, from the text set in force when the
// engine reads them (AppLocalizations); a control picks its texts when it is built.
class AppTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QString unknownError READ unknownError CONSTANT)
    Q_PROPERTY(QString loading READ loading CONSTANT)
    Q_PROPERTY(QString tips READ tips CONSTANT)
    Q_PROPERTY(QString confirm READ confirm CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString emptyListText READ emptyListText CONSTANT)
    Q_PROPERTY(QString autoPlay READ autoPlay CONSTANT)
    Q_PROPERTY(QString mobileStreamPrompt READ mobileStreamPrompt CONSTANT)
    Q_PROPERTY(QString lift READ lift CONSTANT)
    Q_PROPERTY(QString liftThisTimeOnly READ liftThisTimeOnly CONSTANT)
    // shared rows and sheets
    Q_PROPERTY(QString unknownDuration READ unknownDuration CONSTANT)
    Q_PROPERTY(QString addToPlaylist READ addToPlaylist CONSTANT)
    Q_PROPERTY(QString createPlaylist READ createPlaylist CONSTANT)
    Q_PROPERTY(QString blankTextRefused READ blankTextRefused CONSTANT)
public:
    using QObject::QObject;

    static bool chinese();
    static QString unknownError();
    static QString loading();
    static QString tips();
    static QString confirm();
    static QString cancel();
    static QString emptyListText();
    static QString autoPlay();
    static QString mobileStreamPrompt();
    static QString lift();
    static QString liftThisTimeOnly();
    // shared rows and sheets
    static QString unknownDuration();
    static QString addToPlaylist();
    static QString createPlaylist();
    // Why a text field refuses a text of spaces only.
    static QString blankTextRefused();

    // The footer of a paged list: the error, else the loading text, else the end of the list
    // (the quote when one was fetched, else the list-ending tip of the settings, else "No more data").
    Q_INVOKABLE static QString loadMoreText(bool failed, bool loading, const QString& quote);

    // Server actions on songs and the artist page opener.
    static QString offlineOperationRefused();
    static QString operationFailed();
    static QString operationSuccessful();
    static QString requestResourceNotFound();
    static QString failedToGetArtistInfo();
};

} // namespace velorin
