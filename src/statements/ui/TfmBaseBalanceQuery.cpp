/*
 * Builds and handles the criteria that several balance dialogs have in common. A descendant passes
 * in its profile kind and its aging and sort texts, calls FillLists to load the choices, and calls
 * SetBalanceParams to turn the criteria into request parameters. Sort order and aging are tied
 * together, because cbSortByChange locks the aging while agent totals are chosen. BranchSubTitle
 * and AsOfUsed describe the same criteria for the printed report.
 */
#include "statements/ui/TfmBaseBalanceQuery.h"

#include "controls/CheckListFillers.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "setup/client/TdmLocalGlobal.h"
#include "statements/server/TBalanceAging.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TfmBaseBalanceQuery::TfmBaseBalanceQuery(QWidget *Owner, bool Modal, const QString &ProfileKind,
                                         const QStringList &AgingItems, const QStringList &SortItems)
    : TfmBaseReportDlg(Owner, Modal)
{
    Grid = new QGridLayout(pnMain);
    // Adds a labelled row at NextRow and moves on, so descendants can continue from there. When a
    // layout is given it goes into the grid instead of the control, and the label still leads to
    // the control inside it.
    auto place = [&](const QString &Caption, QWidget *W, QLayout *L = nullptr) {
        auto *l = new QLabel(Caption, pnMain);
        l->setBuddy(W);
        Grid->addWidget(l, NextRow, 0);
        if (L)
            Grid->addLayout(L, NextRow++, 1);
        else
            Grid->addWidget(W, NextRow++, 1);
    };
    auto combo = [&](const char *Name, const QStringList &Items) {
        auto *c = new QComboBox(pnMain);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(Items);
        return c;
    };
    deAsOf = new TDateEdit(pnMain);
    deAsOf->setObjectName(QStringLiteral("deAsOf"));
    deAsOf->SetResolveDateExpr(false);
    deAsOf->SetAllowBlank(true);
    cbFormat = combo("cbFormat", {QStringLiteral("Summary"), QStringLiteral("Detail")});
    cbAging = combo("cbAging", AgingItems);
    neBranch = new TVKComboCheckList(pnMain);
    neBranch->setObjectName(QStringLiteral("neBranch"));
    cbSortBy = combo("cbSortBy", SortItems);
    ComboFormat = combo("ComboFormat", {QStringLiteral("Report"), QStringLiteral("Mail Merge")});
    EditProfile = new TVKProfileEdit(pnMain);
    // Object names follow the profile kind: a kind of "Client" gives EditClientName, ClientButton
    // and EditClientGroup. Changing the kind therefore changes the names the controls are found
    // by.
    EditProfile->setObjectName(QStringLiteral("Edit%1Name").arg(ProfileKind));
    ProfileButton = new QToolButton(pnMain);
    ProfileButton->setObjectName(ProfileKind + QStringLiteral("Button"));
    ProfileButton->setText(QStringLiteral("..."));
    auto *profileRow = new QHBoxLayout;
    profileRow->addWidget(EditProfile, 1);
    profileRow->addWidget(ProfileButton);
    EditGroup = combo("EditGroup", {});
    EditGroup->setObjectName(QStringLiteral("Edit%1Group").arg(ProfileKind));
    // Editable, so a group name can be typed as well as picked.
    EditGroup->setEditable(true);
    ComboBoxBranchGroup = new TQLXComboNumCDS(pnMain);
    ComboBoxBranchGroup->setObjectName(QStringLiteral("ComboBoxBranchGroup"));
    place(QStringLiteral("As Of"), deAsOf);
    place(QStringLiteral("Format"), cbFormat);
    place(QStringLiteral("Aging"), cbAging);
    place(QStringLiteral("Branch"), neBranch);
    place(QStringLiteral("Sort By"), cbSortBy);
    place(QStringLiteral("Output Format"), ComboFormat);
    place(ProfileKind + QStringLiteral(" Name"), EditProfile, profileRow);
    place(ProfileKind + QStringLiteral(" Group"), EditGroup);
    place(QStringLiteral("Branch Group"), ComboBoxBranchGroup);
    connect(cbSortBy, &QComboBox::currentIndexChanged, this, &TfmBaseBalanceQuery::cbSortByChange);
    connect(ProfileButton, &QToolButton::clicked, this, &TfmBaseBalanceQuery::ProfileButtonClick);
}

// Group names are appended to what is already listed, so a second call would show them twice.
// Without a global module the branch group combo gets no dataset, which Reset allows for.
void TfmBaseBalanceQuery::FillLists(int GroupType)
{
    FillBranchCheckList(*neBranch);
    EditGroup->addItems(TGlobalDefaults::Instance().GroupNames(GroupType));
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        ComboBoxBranchGroup->SetDataset(&global->BranchGroupCDS());
}

bool TfmBaseBalanceQuery::DetailFormat() const
{
    return cbFormat->currentIndex() == 1;
}

void TfmBaseBalanceQuery::Reset(bool LoadDefaults)
{
    deAsOf->setText(QString());
    cbFormat->setCurrentIndex(0);
    cbSortBy->setCurrentIndex(0);
    cbAging->setCurrentIndex(0);
    // Enabled explicitly, because resetting the sort order signals no change when it was already
    // at the first row.
    cbAging->setEnabled(true);
    ComboFormat->setCurrentIndex(0);
    neBranch->SetAllChecked(true);
    EditProfile->SetProfileNo(0);
    EditGroup->setCurrentIndex(-1);
    EditGroup->setEditText(QString());
    if (ComboBoxBranchGroup->Dataset())
        ComboBoxBranchGroup->SetValue(-1);
    TfmBaseReportDlg::Reset(LoadDefaults);
}

// Checks only that a format is selected. The branch check and any date error come later, in
// SetBalanceParams.
bool TfmBaseBalanceQuery::Validate()
{
    return cbFormat->currentIndex() >= 0;
}

// The agent order is recognised by its position, so a descendant's SortItems must have it at index
// 2, the third text. Aging goes back to its first row before it is locked, so SetBalanceParams
// sends 0 for it.
void TfmBaseBalanceQuery::cbSortByChange()
{
    // Agent totals are not aged.
    const bool byAgent = cbSortBy->currentIndex() == SortByAgent;
    if (byAgent)
        cbAging->setCurrentIndex(0);
    cbAging->setEnabled(!byAgent);
}

void TfmBaseBalanceQuery::ProfileButtonClick()
{
    // A cancelled picker returns 0, which leaves the current profile alone.
    const qint64 no = PickProfile(EditProfile->text());
    if (no > 0)
        EditProfile->SetProfileNo(no);
}

// Optional criteria are set only when filled in, and their parameters are otherwise left
// untouched. The profile and group parameter names must exist in the descendant's request.
void TfmBaseBalanceQuery::SetBalanceParams(TParams &P, const QString &ProfileParam, const QString &GroupParam)
{
    // An invalid date raises the edit's own error here.
    const QDate asOf = deAsOf->Value();
    if (asOf.isValid())
        P.ParamByName(QStringLiteral("AsOfDate")).SetValue(asOf);
    P.ParamByName(QStringLiteral("Format")).SetAsInteger(cbFormat->currentIndex());
    // A user kept to some branches always names one; an agency without
    // branches runs unrestricted.
    if (!neBranch->AllChecked() && !neBranch->SomethingChecked())
        ValidateError(QStringLiteral("At least one branch needs to be specified"), neBranch);
    // The branches travel as values with their In or Not In.
    neBranch->SetParamValue(P.ParamByName(QStringLiteral("BranchList")),
                            &P.ParamByName(QStringLiteral("BranchListCompare")));
    P.ParamByName(QStringLiteral("Aging")).SetAsInteger(cbAging->currentIndex());
    P.ParamByName(QStringLiteral("SortBy")).SetAsInteger(cbSortBy->currentIndex());
    const qint64 profile = EditProfile->ProfileNo();
    if (profile > 0)
        P.ParamByName(ProfileParam).SetValue(profile);
    const QString group = EditGroup->currentText().trimmed();
    if (!group.isEmpty())
        P.ParamByName(GroupParam).SetAsString(group);
    if (ComboBoxBranchGroup->Value() > 0)
        P.ParamByName(QStringLiteral("BranchGroup")).SetValue(ComboBoxBranchGroup->Value());
}

// A branch group takes precedence over checked branches in the text, although SetBalanceParams
// sends both. With all or no branches checked and no group the result is empty, so it can be
// appended to a title as it is.
QString TfmBaseBalanceQuery::BranchSubTitle()
{
    if (ComboBoxBranchGroup->Value() > 0)
        return QStringLiteral(" (Branch Group %1)").arg(ComboBoxBranchGroup->currentText());
    if (neBranch->SomethingChecked() && !neBranch->AllChecked())
        return QStringLiteral(" (Branch %1)").arg(neBranch->text());
    return QString();
}

// Only a blank edit means today; other text is evaluated by the edit, as in SetBalanceParams.
QDate TfmBaseBalanceQuery::AsOfUsed() const
{
    return deAsOf->text().trimmed().isEmpty() ? TBalanceAging::Today() : deAsOf->Value();
}
