#pragma once
// One traveler's payment accounts, edited in the profile's client datasets: Cancel puts
// them back as they were when the dialog opened.

#include "profiles/ui/TfmBaseTravelerDetailDlg.h"

class TDMLocalProfile;
class TfmProfilePaymentInfoFrame1;

class TfmAddModifyTravelerCardsDlg : public TfmBaseTravelerDetailDlg
{
    Q_OBJECT

public:
    explicit TfmAddModifyTravelerCardsDlg(QWidget *Owner = nullptr);

    TfmProfilePaymentInfoFrame1 *fmProfilePaymentInfoFrame11 = nullptr;

    // Binds the frame to the current traveler of ProfilePassengerCDS; EnableViewFullCCNo:
    // the user's right to see full numbers.
    void Setup(TDMLocalProfile &DM, qint64 ProfileNo, bool EnableViewFullCCNo);

    // The dialog for the current traveler of DM (modal); after OK with changes the
    // profile-level copies are rebuilt. Returns whether anything changed.
    static bool Execute(QWidget *Owner, TDMLocalProfile &DM, qint64 ProfileNo, bool EnableViewFullCCNo);
};
