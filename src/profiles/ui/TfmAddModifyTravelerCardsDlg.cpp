/*
 * Ties the payment frame to one traveler's rows for a single modal edit. The constructor only
 * builds the frame and puts it first in the base dialog's layout; Setup then gives it the data
 * module, the profile number and the rows. Execute makes the dialog on the stack and runs Setup
 * before ProfileListRows::RunTravelerDialog shows it.
 */
#include "profiles/ui/TfmAddModifyTravelerCardsDlg.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileListRows.h"
#include "profiles/ui/TfmProfilePaymentInfoFrame1.h"

#include <QtWidgets/QVBoxLayout>

TfmAddModifyTravelerCardsDlg::TfmAddModifyTravelerCardsDlg(QWidget *Owner)
    : TfmBaseTravelerDetailDlg(Owner)
{
    setObjectName(QStringLiteral("fmAddModifyTravelerCardsDlg"));
    fmProfilePaymentInfoFrame11 = new TfmProfilePaymentInfoFrame1(this);
    fmProfilePaymentInfoFrame11->setObjectName(QStringLiteral("fmProfilePaymentInfoFrame11"));
    fmProfilePaymentInfoFrame11->SetEditPassenger(true);
    Layout->insertWidget(0, fmProfilePaymentInfoFrame11, 1);
}

// The frame and BindRows must get the same dataset. No traveler is passed in: the caption's name
// comes from DM alone.
void TfmAddModifyTravelerCardsDlg::Setup(TDMLocalProfile &DM, qint64 ProfileNo, bool EnableViewFullCCNo)
{
    TfmProfilePaymentInfoFrame1 &frame = *fmProfilePaymentInfoFrame11;
    frame.Initialize(DM);
    frame.ProfileNo = ProfileNo;
    frame.EnableViewFullCCNo = EnableViewFullCCNo;
    frame.SetEditPassenger(true);
    frame.SetDataset(&DM.ProfilePassengerCCCDS());
    SetWindowCaption(QStringLiteral("Add/Modify Payment Info for %1").arg(ProfileListRows::TravelerName(DM)));
    BindRows(DM.ProfilePassengerCCCDS());
}

bool TfmAddModifyTravelerCardsDlg::Execute(QWidget *Owner, TDMLocalProfile &DM, qint64 ProfileNo,
                                           bool EnableViewFullCCNo)
{
    TfmAddModifyTravelerCardsDlg dlg(Owner);
    dlg.Setup(DM, ProfileNo, EnableViewFullCCNo);
    return ProfileListRows::RunTravelerDialog(dlg, DM);
}
