/*
 * Lets the user move items between an available and an included list, then makes the group's
 * member rows match. SetGroupLists needs BranchGroupCDS to be set first and sorts each item into a
 * list by whether its number already has a row. OK runs ApplyMembers, which deletes and appends
 * rows by the numbers kept in the items' user data.
 */
#include "setup/ui/TfmBranchGroupSelectionDlg.h"

#include "controls/ControlErrors.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <QtCore/QSet>

TfmBranchGroupSelectionDlg::TfmBranchGroupSelectionDlg(QWidget *Owner) : TfmBaseItemSelectionDlg(Owner)
{
    setObjectName(QStringLiteral("fmBranchGroupSelectionDlg"));
    setWindowTitle(QStringLiteral("%1 Group Members: %2"));
    // The direct route from OK to accept is cut, because it would close the dialog even when
    // ApplyMembers refuses.
    disconnect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(OKBtn, &QPushButton::clicked, this, &TfmBranchGroupSelectionDlg::OKBtnClick);
}

void TfmBranchGroupSelectionDlg::SetCaptions(const QString &GroupType, const QString &GroupTypePlural,
                                             const QString &GroupName)
{
    setWindowTitle(Misc::FormatTabArgs(QStringLiteral("%1 Group Members: %2"), GroupType + QLatin1Char('\t') + GroupName));
    SetItemKind(GroupTypePlural);
}

QString TfmBranchGroupSelectionDlg::ItemText(const QString &Number, const QString &Name)
{
    // "7" and "Main" give "  7  Main"; a number longer than three digits is kept whole.
    return Number.rightJustified(3, QLatin1Char(' ')) + QStringLiteral("  ") + Name;
}

void TfmBranchGroupSelectionDlg::SetGroupLists(qint64 Group_No, const QStringList &L, int NameCol)
{
    TClientDataSet &members = *BranchGroupCDS;
    const QString memberField = members.Fields(0)->FieldName();
    members.SetIndexFieldNames(memberField);
    for (const QString &line : L) {
        const QStringList f = line.split(QLatin1Char('\t'));
        const qint64 number = f.value(0).toLongLong();
        auto *item = new QListWidgetItem(ItemText(f.value(0), f.value(NameCol - 1)));
        // ApplyMembers matches on this number, not on the displayed text.
        item->setData(Qt::UserRole, number);
        (members.Locate(memberField, number) ? DstList : SrcList)->addItem(item);
    }
    SetButtons();
    GroupNo = Group_No;
}

void TfmBranchGroupSelectionDlg::OKBtnClick()
{
    ControlErrors::Run(this, [this] { ApplyMembers(); });
}

void TfmBranchGroupSelectionDlg::ApplyMembers()
{
    // Checked before a row is touched, so a refusal leaves the member rows as they were.
    if (DstList->count() == 0)
        throw Exception(QStringLiteral("Group Must Include At Least One Member"));
    TClientDataSet &members = *BranchGroupCDS;
    const QString memberField = members.Fields(0)->FieldName();
    // The inner loop repeats until Locate fails, so duplicate rows of one member go too.
    for (int i = 0; i < SrcList->count(); ++i)
        while (members.Locate(memberField, SrcList->item(i)->data(Qt::UserRole)))
            members.Delete();
    for (int i = 0; i < DstList->count(); ++i) {
        const QVariant number = DstList->item(i)->data(Qt::UserRole);
        // A member that already has a row keeps it untouched.
        if (members.Locate(memberField, number))
            continue;
        members.Append();
        members.Fields(0)->SetValue(number);
        members.Fields(1)->SetAsLargeInt(GroupNo);
        members.Post();
    }
    accept();
}
