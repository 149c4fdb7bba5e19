#pragma once
// One traveler's communications, edited in the profile's client datasets: Cancel puts
// them back as they were when the dialog opened.

#include "profiles/ui/TfmBaseTravelerDetailDlg.h"

class TDMLocalProfile;
class TfmProfileCommInfoFrame1;

class TfmAddModifyTravelerCommsDlg : public TfmBaseTravelerDetailDlg
{
    Q_OBJECT

public:
    explicit TfmAddModifyTravelerCommsDlg(QWidget *Owner = nullptr);

    TfmProfileCommInfoFrame1 *fmProfileCommInfoFrame11 = nullptr;

    // Binds the frame to the current traveler of ProfilePassengerCDS.
    void Setup(TDMLocalProfile &DM, qint64 ProfileNo);

    // The dialog for the current traveler of DM (modal); after OK with changes the
    // profile-level copies are rebuilt. Returns whether anything changed.
    static bool Execute(QWidget *Owner, TDMLocalProfile &DM, qint64 ProfileNo);
};
