/*
 * Declares a dialog that gathers date, carrier, fare, city, branch and client criteria and runs a
 * report through a data module it owns. Validate, Reset, PrepareQuery and ExecuteReport override
 * steps of the base dialog, while the Click, Change and Exit methods answer single controls. The
 * control pointers start null, and the two pickers are static function objects that can be swapped
 * without touching the handlers.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class TDateEdit;
class TDMLocalCityPair;
class TQLXComboBranch;
class TVKComboCheckList;
class TVKProfileEdit;

// The city pair report and its market-share formats.
class TfmCityPairDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmCityPairDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmCityPairDlg() override;

    TDateEdit *EditIssueDate1 = nullptr, *EditIssueDate2 = nullptr, *EditDepartDate1 = nullptr,
              *EditDepartDate2 = nullptr;
    QLineEdit *EditValidAL = nullptr, *EditFareBasis = nullptr, *EditDepartCity = nullptr,
              *EditDestinationCity = nullptr, *EditFlownCarrier = nullptr;
    TVKComboCheckList *ListBoxTT = nullptr, *ListBoxSubmitTo = nullptr;
    QToolButton *BtnDepartCity = nullptr, *BtnDestCity = nullptr, *ClientButton = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    QComboBox *ComboBoxFormat = nullptr, *ComboBoxSort = nullptr, *ComboBoxClientType = nullptr,
              *EditProfileGroup = nullptr, *outputformat = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    QGroupBox *GroupBoxDestInd = nullptr;
    QCheckBox *cbDomestic = nullptr, *cbInternational = nullptr, *cbTransborder = nullptr, *CheckBoxPrint = nullptr;

    // The profile picker (profile type index of the picker) and the city
    // code picker; replaced by tests.
    static std::function<qint64(int TypeIndex, const QString &Name)> PickClient;
    // Static, so a replacement applies to all dialogs of this class until it is set back.
    static std::function<QString(QWidget *Parent, const QString &Code)> PickCity;

    // Dereferences m_dm unchecked, so call it only once the module exists.
    TDMLocalCityPair &CityPairDM() const { return *m_dm; }

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 62; }
    // The criteria lines and the subtitle the report prints.
    QStringList Criteria() const;
    QString SubTitle() const;

    void ClientButtonClick();
    void ComboBoxClientTypeChange();
    void ComboBoxFormatChange();
    void EditIssueDate2Exit();
    void EditDepartDate2Exit();
    void BtnDepartCityClick(QLineEdit *Edit);

protected:
    void FormCreate() override;

private:
    // The type is only forward declared here, so the destructor must be defined where
    // TDMLocalCityPair is complete.
    std::unique_ptr<TDMLocalCityPair> m_dm;
};
