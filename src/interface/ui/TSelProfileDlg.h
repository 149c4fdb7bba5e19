#pragma once
// The vendor or agent of an interface record that matches no profile:
// chosen by name from the profiles of that kind.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QPushButton;
class TVKProfileEdit;

class TSelProfileDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    enum TKind { pkVendor, pkAgent };

    TSelProfileDlg(TKind Kind, QWidget *Owner = nullptr);

    TVKProfileEdit *EditProfile = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    std::function<void(const QString &)> ShowError;

    // Closes with OK only with a chosen profile.
    void BtnOKClick();

private:
    TKind fKind;
};
