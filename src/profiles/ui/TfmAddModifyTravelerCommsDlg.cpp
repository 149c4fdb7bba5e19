/*
 * Joins the communications frame to one traveler's rows for a single modal edit. The frame is
 * built empty in the constructor and gets its data module, profile number and dataset in Setup, so
 * Setup has to run before the dialog is shown, as Execute does.
 */
#include "profiles/ui/TfmAddModifyTravelerCommsDlg.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileListRows.h"
#include "profiles/ui/TfmProfileCommInfoFrame1.h"

#include <QtWidgets/QVBoxLayout>

TfmAddModifyTravelerCommsDlg::TfmAddModifyTravelerCommsDlg(QWidget *Owner)
    : TfmBaseTravelerDetailDlg(Owner)
{
    setObjectName(QStringLiteral("fmAddModifyTravelerCommsDlg"));
    fmProfileCommInfoFrame11 = new TfmProfileCommInfoFrame1(this);
    fmProfileCommInfoFrame11->setObjectName(QStringLiteral("fmProfileCommInfoFrame11"));
    fmProfileCommInfoFrame11->SetEditPassenger(true);
    Layout->insertWidget(0, fmProfileCommInfoFrame11, 1);
}

// Both the frame and BindRows work on ProfilePassengerCommCDS; a change of dataset has to be made
// in both calls.
void TfmAddModifyTravelerCommsDlg::Setup(TDMLocalProfile &DM, qint64 ProfileNo)
{
    TfmProfileCommInfoFrame1 &frame = *fmProfileCommInfoFrame11;
    frame.Initialize(DM);
    frame.ProfileNo = ProfileNo;
    frame.SetEditPassenger(true);
    frame.SetDataset(&DM.ProfilePassengerCommCDS());
    SetWindowCaption(QStringLiteral("Add/Modify Communication Info for %1").arg(ProfileListRows::TravelerName(DM)));
    BindRows(DM.ProfilePassengerCommCDS());
}

bool TfmAddModifyTravelerCommsDlg::Execute(QWidget *Owner, TDMLocalProfile &DM, qint64 ProfileNo)
{
    TfmAddModifyTravelerCommsDlg dlg(Owner);
    dlg.Setup(DM, ProfileNo);
    return ProfileListRows::RunTravelerDialog(dlg, DM);
}
