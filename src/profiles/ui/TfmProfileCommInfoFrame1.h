#pragma once
// The communications page of the profile window (fax, phone, e-mail, web) and the frame
// of the traveler communications dialog. At profile level the list also shows each
// traveler's rows, grey and read-only, with a button that opens that traveler's dialog;
// in a traveler dialog (EditPassenger) every row is the traveler's own and editable.

#include "controls/TfmBaseAddModifyCDSFrame.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDMLocalProfile;

class TfmProfileCommInfoFrame1 : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmProfileCommInfoFrame1(QWidget *Parent = nullptr);
    ~TfmProfileCommInfoFrame1() override;

    qint64 ProfileNo = 0;
    TDMLocalProfile *ProfileDM = nullptr;
    // Refused values are dropped without asking (the interface import).
    bool SkipPromptOnError = false;

    QComboBox *ComboBoxType = nullptr;      // "FAX", "PHONE", "E-MAIL", "WEB"
    QLineEdit *EditCommValue = nullptr;
    QLineEdit *EditDescription = nullptr;
    QCheckBox *PrimaryCheckBox = nullptr;
    QLabel *LabelTravelerName = nullptr;
    QLineEdit *DisplayTravelerName = nullptr;
    QPushButton *BtnPrimary = nullptr;
    QPushButton *EditTravelerCommInfoButton = nullptr;

    // Traveler mode: the rows of one traveler, all editable.
    bool EditPassenger() const { return fEditPassenger; }
    void SetEditPassenger(bool Value);

    // The question on a refused value ("<message> Continue?"); true: keep it as typed.
    std::function<bool(const QString &Question)> ConfirmContinue;
    // Opens the traveler dialog for a traveler (PassengerNo); replaceable in tests.
    std::function<void(qint64 PassengerNo)> OpenTravelerDialog;

    void Translate() override;
    // Binds nothing: the host sets the dataset (SetDataset) after this.
    void Initialize(TDMLocalProfile &DM);
    void Initialize(QObject *DM) override;
    void Reset() override;
    void ClearFields() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn) override;
    void AddRecord() override;
    // A traveler's copy at profile level is never changed or deleted here.
    void UpdateRecord() override;
    void DeleteRecord() override;

    // Adds a row as the Add button does; never raises (a refused value is not added).
    // Whether it becomes primary follows the first-of-its-type rule, not IsPrimary.
    void AddDefaultCommunication(const QString &CommValue, int CommTypeNo, bool IsPrimary, bool NoPromptOnError);
    // The selected row made the only primary one of its type.
    void MakePrimary();
    // The traveler of the selected row (a profile-level copy) in its dialog.
    void EditTravelerComms();

public slots:
    void BtnPrimaryClick();
    void EditTravelerCommInfoButtonClick();

private:
    void FieldsChanged();
    void MakeFirstOfTypePrimary();
    bool SelectedRowEditable() const;

    bool fEditPassenger = false;
    bool m_loading = false;
};
