#pragma once

#include <QString>

namespace velorin {

// A directory of the server's music folders; no sort key.
struct Folder {
    QString serverType;
    QString serverId;
    QString sectionId;
    QString id;
    QString title;   // name shown in the folder list
    QString path;    // path or name as the server gives it

    // Folders are equal only to themselves (identity), never by value.
    bool operator==(const Folder& other) const { return this == &other; }
};

} // namespace velorin
