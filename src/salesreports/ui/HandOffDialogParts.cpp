/*
 * Builds the rows of controls for the export windows, keeps profile and group from being chosen
 * together, and carries a window's criteria and messages to and from the export module. Helpers
 * that add controls take the parent widget from the layout, so the layout must already be set on
 * its window. For an export, SetDates comes before RunExport, and Completed is called afterwards
 * because it reads what that run left in Unwritable.
 */
#include "salesreports/ui/HandOffDialogParts.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TVKProfileEdit.h"
#include "controls/TfmReportProcessingDlg.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/TDMLocalInvoiceExport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace HandOffDialogParts
{
// Row is advanced for the caller: called with 2, it puts label and control in row 2 and leaves Row
// at 3.
QLabel *Place(QGridLayout *Grid, int &Row, const QString &Caption, QWidget *Control, const char *Name)
{
    Control->setObjectName(QString::fromLatin1(Name));
    auto *label = new QLabel(Caption, Grid->parentWidget());
    label->setBuddy(Control);
    Grid->addWidget(label, Row, 0);
    Grid->addWidget(Control, Row++, 1);
    return label;
}

TDateEdit *PlaceDate(QGridLayout *Grid, int &Row, const QString &Caption, const char *Name)
{
    auto *edit = new TDateEdit(Grid->parentWidget());
    edit->SetAllowBlank(true);
    Place(Grid, Row, Caption, edit, Name);
    return edit;
}

QComboBox *GroupCombo(QWidget *Parent, int GroupType)
{
    auto *c = new QComboBox(Parent);
    c->setEditable(true);
    c->addItems(TGlobalDefaults::Instance().GroupNames(GroupType));
    // A combo box selects its first item when it is filled, so selection and text are both cleared
    // to start without a group.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    // Groups are kept in upper case.
    QObject::connect(c, &QComboBox::editTextChanged, c, [c](const QString &T) {
        // Setting the text emits the signal again; the second call finds it already in upper case
        // and stops there. Typing "ab" thus ends as "AB".
        if (T != T.toUpper())
            c->setEditText(T.toUpper());
    });
    return c;
}

void AddDestinationRow(QVBoxLayout *Outer, QPushButton *&Button, const char *ButtonName, QLineEdit *&Destination)
{
    QWidget *parent = Outer->parentWidget();
    auto *row = new QHBoxLayout;
    Button = new QPushButton(QStringLiteral("Save As"), parent);
    Button->setObjectName(QString::fromLatin1(ButtonName));
    Destination = new QLineEdit(parent);
    Destination->setObjectName(QStringLiteral("DirSpec"));
    row->addWidget(Button);
    row->addWidget(Destination);
    Outer->addLayout(row);
}

void AddOkCancel(QVBoxLayout *Outer, QPushButton *&Ok, QPushButton *&Cancel)
{
    QWidget *parent = Outer->parentWidget();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Ok = new QPushButton(QStringLiteral("Ok"), parent);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), parent);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    Outer->addLayout(buttons);
    // Cancel is connected only when the layout's parent is a dialog; under any other widget the
    // caller has to connect it.
    if (auto *dlg = qobject_cast<QDialog *>(parent))
        QObject::connect(Cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

// Holds Parent as a plain pointer, so the returned function must not be called after the window is
// gone. The title is read at each call.
std::function<void(const QString &Text)> InformBox(QWidget *Parent)
{
    return [Parent](const QString &Text) { QMessageBox::information(Parent, Parent->windowTitle(), Text); };
}

void LockGroup(TVKProfileEdit *Edit, QComboBox *Group, QLabel *Label)
{
    const bool chosen = Edit->ProfileNo() > 0;
    if (chosen) {
        // Emptying the group would otherwise signal a change and start the handlers connected to
        // it while this lock is still being applied.
        const QSignalBlocker block(Group);
        Group->setEditText(QString());
    }
    Group->setEnabled(!chosen);
    Label->setEnabled(!chosen);
}

void LockProfile(QComboBox *Group, TVKProfileEdit *Edit, QLabel *Label)
{
    // Spaces alone do not count as a typed group.
    const bool typed = !Group->currentText().trimmed().isEmpty();
    // Resetting to 0 also means that LockGroup, if run by this change, finds no profile and leaves
    // the typed group alone.
    if (typed && Edit->ProfileNo() > 0)
        Edit->SetProfileNo(0);
    Edit->setEnabled(!typed);
    Label->setEnabled(!typed);
}

void SetDates(TDMLocalInvoiceExport &Dm, TDateEdit *From, TDateEdit *To)
{
    for (auto [edit, name] : {std::pair{From, "FromDate"}, std::pair{To, "ToDate"}}) {
        const QDate d = edit->Value();
        // A blank edit leaves its parameter as it was. Both dates go in at midnight, so a ToDate
        // of 31 March is 31 March 00:00.
        if (d.isValid())
            Dm.ParamByName(QString::fromLatin1(name)).SetAsDateTime(QDateTime(d, QTime(0, 0)));
    }
}

// The buttons stay disabled while Work runs so that a second click cannot start it again. They are
// enabled on failure too, as ControlErrors::Run reports that through its result.
bool Run(QPushButton *Ok, QPushButton *Cancel, QWidget *Parent, const std::function<void()> &Work)
{
    Ok->setEnabled(false);
    Cancel->setEnabled(false);
    const bool done = ControlErrors::Run(Parent, Work);
    Ok->setEnabled(true);
    Cancel->setEnabled(true);
    return done;
}

void RunExport(QWidget *Parent, TDMLocalInvoiceExport &Dm)
{
    // Emptied so that Completed does not list entries of an earlier run.
    Dm.Unwritable.clear();
    TfmReportProcessingDlg::RunRemoteQueryThread(nullptr, Parent->windowTitle(), QString(), Parent, &Dm, false);
}

QString Completed(const QString &Done, const TDMLocalInvoiceExport &Dm)
{
    if (Dm.Unwritable.isEmpty())
        return Done;
    return Done + QStringLiteral("\n\nSome Letters Cannot Be Written In These Files And Were Written As \"?\":\n") +
           Dm.Unwritable.join(u'\n');
}
} // namespace HandOffDialogParts
