#include "support/file_dialog_answer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace velorin::test {

FileDialogAnswer::FileDialogAnswer(Answer answer) : m_answer(std::move(answer))
{
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start();
}

void FileDialogAnswer::look()
{
    QFileDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible())
            dialog = shown;
    if (!dialog)
        return;
    m_timer.stop();
    m_answered = true;
    const QString file = m_answer ? m_answer(*dialog) : QString();
    if (file.isEmpty()) {
        dialog->reject();
        return;
    }
    // typed into the name field, as a user does: selectFile() races the dialog's own listing
    // of the folder it opens in, and loses once that folder was listed before
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(file);
    else
        dialog->selectFile(file);
    // as the dialog's own Open button does
    QMetaObject::invokeMethod(dialog, "accept");
    // refused (a name it cannot take): a cancel, so the test fails instead of waiting forever
    if (dialog->isVisible())
        dialog->reject();
}

} // namespace velorin::test
