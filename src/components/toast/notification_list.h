#pragma once

#include "components/toast/toast_kind.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velorin {

// The notification toasts that are open, oldest first (the view draws the last one on top).
// Each entry closes 2.5 s after it opened: it is marked closing, fades for 200 ms, then leaves.
class NotificationList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by ToastCenter")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { EntryIdRole = Qt::UserRole + 1, KindRole, MessageRole, ClosingRole };

    static constexpr int openMs = 2500;
    static constexpr int fadeMs = 200;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_entries.size()); }

    // Adds an entry with a tag of its own and starts its timer; returns the tag.
    int add(ToastKind kind, const QString& message);

signals:
    void countChanged();
    void closing(int entryId);

private:
    struct Entry {
        int id;
        ToastKind kind;
        QString message;
        bool closing = false;
    };
    int rowOf(int entryId) const;
    void markClosing(int entryId);
    void remove(int entryId);

    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

} // namespace velorin
