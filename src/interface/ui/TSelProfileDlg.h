#pragma once
// The base of the vendor and agent selections of an interface record that
// matches no profile: a profile chosen by name from the profiles of one
// kind, through the profile picker, or made new in the profile window.

#include "controls/TfmBaseKDVDlg.h"
#include "interface/ui/TIntfNewProfile.h"

#include <functional>

class QPushButton;
class QVBoxLayout;
class TDMAppServerClient;
class TVKProfileEdit;

class TSelProfileDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    enum TKind { pkVendor, pkAgent };

    TVKProfileEdit *EditProfile = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    // Null: the process's.
    TDMAppServerClient *Connection = nullptr;

    std::function<void(const QString &)> ShowError;
    TIntfNewProfile::TRunner RunProfileForm;

    // Closes with OK only with a chosen profile.
    virtual void BtnOKClick();
    // A new profile of the dialog's kind from the edit's text; once saved
    // it is the choice and the dialog closes with OK, otherwise the text is
    // put back.
    void CreateNewProfile();

protected:
    TSelProfileDlg(TKind Kind, QWidget *Owner);
    // Fills the new profile's window.
    virtual void FillNewProfile(TProfileForm1 &Form, const QString &Text) = 0;
    // Called once a profile was chosen and before the dialog closes.
    virtual void Chosen() {}

    TKind fKind;
    QVBoxLayout *fLayout = nullptr;
};
