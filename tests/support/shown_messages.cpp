/*
 * Records message texts by listening to two sources in the toast centre, rows added to its
 * notification list and changes of its plain toast, and appends both to one list in the order the
 * signals come.
 */
#include "support/shown_messages.h"

#include "components/toast/toast_center.h"

namespace velorin::test {

ShownMessages::ShownMessages()
{
    NotificationList* list = ToastCenter::instance().notifications();
    m_inserted = QObject::connect(list, &QAbstractItemModel::rowsInserted, [this, list](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            texts << list->data(list->index(row), NotificationList::MessageRole).toString();
    });
    m_plain = QObject::connect(&ToastCenter::instance(), &ToastCenter::plainToastChanged, [this] {
        // a toast going away changes it too, with its text still there
        if (ToastCenter::instance().plainToastShown() && !ToastCenter::instance().plainToastMessage().isEmpty())
            texts << ToastCenter::instance().plainToastMessage();
    });
}

ShownMessages::~ShownMessages()
{
    // This is not a QObject, so Qt would not drop the connections itself, and a later signal would
    // write into a destroyed list.
    QObject::disconnect(m_inserted);
    QObject::disconnect(m_plain);
}

} // namespace velorin::test
