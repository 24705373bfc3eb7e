#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace velorin {

// Where the user dragged the overlay's strip, kept in a small file of the profile: the overlay
// is a process started anew at each show and at each start of the program, and the strip comes
// back where it was left.
class OverlayStripPlace {
public:
    // The file in the program's profile.
    static QString defaultPath();

    explicit OverlayStripPlace(QString path);

    // None when nothing was kept or the file is not one this wrote.
    std::optional<QPoint> load() const;
    void save(QPoint place) const;
    void clear() const;

private:
    QString m_path;
};

} // namespace velorin
