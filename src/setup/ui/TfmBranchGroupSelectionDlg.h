#pragma once
// The members of one member group (branches, G/L branches, bank accounts or G/L
// accounts): the items not in the group on the left, its members on the right. OK writes
// the difference into the group's member rows; a group keeps at least one member.

#include "controls/TfmBaseItemSelectionDlg.h"

#include <QtCore/QStringList>

class TClientDataSet;

class TfmBranchGroupSelectionDlg : public TfmBaseItemSelectionDlg
{
    Q_OBJECT

public:
    explicit TfmBranchGroupSelectionDlg(QWidget *Owner = nullptr);

    // The group's member rows: first field the member number, second the group number.
    TClientDataSet *BranchGroupCDS = nullptr;
    qint64 GroupNo = 0;

    void SetCaptions(const QString &GroupType, const QString &GroupTypePlural, const QString &GroupName);
    // L: TAB-separated lines whose first field is the member number; NameCol the 1-based
    // field shown after it. Members of the group go to the included list.
    void SetGroupLists(qint64 Group_No, const QStringList &L, int NameCol);
    // The number right-aligned in three places, two spaces, then the name.
    static QString ItemText(const QString &Number, const QString &Name);

    // Raises "Group Must Include At Least One Member" with nothing included; otherwise
    // writes the member rows and closes with OK.
    void ApplyMembers();

public slots:
    // A refusal is shown and the dialog stays open.
    void OKBtnClick();
};
