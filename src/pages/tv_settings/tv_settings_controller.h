#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "pages/server_setup/tv_mode_switch.h"

namespace velorin {


// The TV shell's settings tab: a short list of entries a remote can operate with the arrows
// and the confirm key alone. Each row is { title, value }; the side panel shows the focused
// entry's title and description.
class TvSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount CONSTANT)
    Q_PROPERTY(QString focusedTitle READ focusedTitle NOTIFY focusChanged)
    Q_PROPERTY(QString focusedDescription READ focusedDescription NOTIFY focusChanged)
    // What the layout entry flips; without one that entry does nothing.
    Q_PROPERTY(TvModeSwitch* layoutSwitch READ layoutSwitch WRITE setLayoutSwitch NOTIFY changed)

public:
    enum Entry { Theme, Layout, About, EntryCount };
    Q_ENUM(Entry)

    explicit TvSettingsController(QObject* parent = nullptr);
    // `version`: the program's version text shown by the about entry.
    TvSettingsController(QString version, bool tvMode, QObject* parent = nullptr);
    ~TvSettingsController() override;

    QVariantList entries() const;
    int entryCount() const { return EntryCount; }
    QString title(int entry) const;
    QString value(int entry) const;
    QString description(int entry) const;
    QString focusedTitle() const;
    QString focusedDescription() const;
    TvModeSwitch* layoutSwitch() const;
    void setLayoutSwitch(TvModeSwitch* layoutSwitch);

    // An entry gained the focus (-1: none has it); only the TV layout has a side panel.
    Q_INVOKABLE void setTvFocusedEntry(int entry);
    // The confirm key on an entry.
    Q_INVOKABLE void activate(int entry);

signals:
    void changed();
    void focusChanged();

private:
    QString versionText() const;

    QString m_version;
    bool m_tvMode;
    int m_focused = -1;
    QPointer<TvModeSwitch> m_layoutSwitch;
};

} // namespace velorin
