#include "interface/ui/TIntfWindowPrompter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

void TIntfWindowPrompter::ShowLogLine(const QString &Line)
{
    if (fLogPane)
        fLogPane->appendPlainText(Line);
}

void TIntfWindowPrompter::ProcessEvents()
{
    QCoreApplication::processEvents();
}

TIntfPrompter::TErrPromptAnswer TIntfWindowPrompter::ErrPrompt(const QString &Msg, bool CanViewSource)
{
    if (OnErrPrompt)
        return OnErrPrompt(Msg, CanViewSource);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Interface Process"), Msg, QMessageBox::NoButton, fOwner);
    QPushButton *modify = box.addButton(QStringLiteral("&Modify"), QMessageBox::ActionRole);
    QPushButton *ignore = box.addButton(QStringLiteral("&Ignore"), QMessageBox::ActionRole);
    QPushButton *ignoreAll = box.addButton(QStringLiteral("Ign&ore All"), QMessageBox::ActionRole);
    QPushButton *abort = box.addButton(QStringLiteral("&Abort"), QMessageBox::RejectRole);
    box.setEscapeButton(abort);
    box.exec();
    if (box.clickedButton() == modify)
        return epModify;
    if (box.clickedButton() == ignore)
        return epIgnore;
    if (box.clickedButton() == ignoreAll)
        return epIgnoreAll;
    // Closing the box counts as Abort.
    return epAbort;
}
