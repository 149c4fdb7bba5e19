/*
 * Holds the payroll windows' message boxes and file dialog as replaceable functions, and builds
 * the button row and the import hooks on top of them. Browse and the hooks fetch the current
 * function each time they run, so a replacement takes effect even for windows and hooks made
 * earlier.
 */
#include "salesreports/ui/PayrollPrompts.h"

#include "controls/OkCancelRow.h"
#include "controls/TVKGLNoEdit.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QFileDialog>
#include <QMessageBox>

namespace PayrollPrompts
{
// Returns a reference to one static function, so assigning to it changes the prompt for the whole
// process until it is set back.
std::function<bool(QWidget *, const QString &)> &AskToGoOn()
{
    // Closing the box without a choice counts as Cancel and gives false.
    static std::function<bool(QWidget *, const QString &)> ask = [](QWidget *Parent, const QString &Message) {
        return QMessageBox::critical(Parent, QString(), Message, QMessageBox::Ok | QMessageBox::Cancel) ==
               QMessageBox::Ok;
    };
    return ask;
}

std::function<void(QWidget *, const QString &, bool)> &Tell()
{
    static std::function<void(QWidget *, const QString &, bool)> tell = [](QWidget *Parent, const QString &Message,
                                                                            bool IsError) {
        if (IsError)
            QMessageBox::critical(Parent, QString(), Message, QMessageBox::Ok);
        else
            QMessageBox::information(Parent, QString(), Message, QMessageBox::Ok);
    };
    return tell;
}

std::function<QString(QWidget *, const QString &)> &BrowseFile()
{
    static std::function<QString(QWidget *, const QString &)> browse = [](QWidget *Parent, const QString &Current) {
        return QFileDialog::getOpenFileName(Parent, QString(), Current, QStringLiteral("Text Files (*.txt)"));
    };
    return browse;
}

void Browse(QWidget *Parent, QLineEdit *File)
{
    const QString picked = BrowseFile()(Parent, File->text());
    // A cancelled dialog returns an empty name, which must not wipe the one already entered.
    if (!picked.isEmpty())
        File->setText(picked);
}

// File and BrowseBtn must exist already; OkBtn and CancelBtn are set here.
void AddButtons(QDialog *Dialog, QVBoxLayout *Outer, QLineEdit *File, QPushButton *BrowseBtn, QPushButton *&OkBtn,
                QPushButton *&CancelBtn)
{
    const TOkCancelRow buttons =
        TOkCancelRow::Make(Dialog, QStringLiteral("Ok"), QStringLiteral("OkBtn"), QStringLiteral("CancelBtn"));
    OkBtn = buttons.Ok;
    CancelBtn = buttons.Cancel;
    Outer->addLayout(buttons.Row);
    QObject::connect(CancelBtn, &QPushButton::clicked, Dialog, &QDialog::reject);
    QObject::connect(BrowseBtn, &QPushButton::clicked, Dialog, [Dialog, File] { Browse(Dialog, File); });
}

// The hooks keep plain pointers, so Parent and Accounts must outlive them.
TPayrollImportHooks HooksFor(QWidget *Parent, TVKGLNoEdit *Accounts)
{
    TPayrollImportHooks hooks;
    hooks.Problem = [Parent](const QString &M) { return AskToGoOn()(Parent, M); };
    hooks.Error = [Parent](const QString &M) { Tell()(Parent, M, true); };
    hooks.Information = [Parent](const QString &M) { Tell()(Parent, M, false); };
    // Without Accounts this hook stays unset.
    if (Accounts)
        hooks.AccountValid = [Accounts](qint32 GLNo) {
            try {
                // The number is set and read back: if 1200 goes in and 0 comes out, the account is
                // invalid, as it is when the edit raises. The edit's content changes with each
                // check, so it should not be one the user fills in.
                Accounts->SetGLNo(GLNo);
                return Accounts->GLNo() == GLNo;
            } catch (const std::exception &) {
                return false;
            }
        };
    return hooks;
}
} // namespace PayrollPrompts
