#pragma once

#include "interface/ui/TSelProfileDlg.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

// The vendor of an interface record that matches no profile, with what the
// record says of it: its address (or the airline number), phone and fax
// and the travel category. The lookup may be narrowed to the record's state
// and zip; a new vendor is filled from the record or from the airline's
// own profile.
class TSelVendorDlg : public TSelProfileDlg
{
    Q_OBJECT

public:
    explicit TSelVendorDlg(QWidget *Owner = nullptr);

    QPushButton *BtnNew = nullptr;
    QLineEdit *EditAddress1 = nullptr;
    QLineEdit *EditAddress2 = nullptr;
    QLineEdit *EditCityStateZip = nullptr;
    QLineEdit *EditInterfaceId = nullptr;
    QLineEdit *EditPhone = nullptr;
    QLineEdit *EditFax = nullptr;
    QLineEdit *EditAirlineNo = nullptr;
    QComboBox *ComboTravelCategory = nullptr;
    QCheckBox *CheckMatchState = nullptr;
    QCheckBox *CheckMatchZip = nullptr;

    // The record's city, state and zip, shown together.
    QString City, State, Zip;
    // The chosen vendor's commission rate; -1 before one is chosen.
    qint32 CmRate = -1;

    // Opens a vendor's profile; tests look instead.
    std::function<void(qint64 ProfileNo)> OpenProfile;

    void SetCityStateZip(const QString &ACity, const QString &AState, const QString &AZip);
    // What showing the dialog sets up: the caption, the airline number, the
    // state and zip criteria and their check boxes.
    void Prepare();
    void CheckMatchStateClick();
    void CheckMatchZipClick();

protected:
    void FormShow() override;
    void FillNewProfile(TProfileForm1 &Form, const QString &Text) override;
    void Chosen() override;

private:
    QFormLayout *fForm = nullptr;
};
