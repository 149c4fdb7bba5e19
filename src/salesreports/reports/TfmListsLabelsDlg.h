#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class TDMLocalListsLabels;
class TDateEdit;
class TVKComboCheckList;

// "Lists & Labels": profiles chosen by kind, name, address, phone, group,
// notes, creation date and invoice activity, printed as a profile list, a
// mail-merge file or mailing labels.
class TfmListsLabelsDlg : public TfmBaseReportDlg
{
    Q_OBJECT
    // Comma list of profile-type codes checked at reset ("I,C" for the
    // client lists, "V" for the vendor lists).
    Q_PROPERTY(QString ProfileTypeValues READ ProfileTypeValues WRITE SetProfileTypeValues)

public:
    explicit TfmListsLabelsDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmListsLabelsDlg() override;

    TVKComboCheckList *ComboBoxProfileType = nullptr;
    QComboBox *ComboBoxReportType = nullptr, *ComboBoxSortBy = nullptr, *ComboBoxFormat = nullptr,
              *ComboBoxPrintPassengers = nullptr;
    QLineEdit *EditName = nullptr, *EditCity = nullptr, *EditState = nullptr, *EditZip = nullptr, *EditCountry = nullptr,
              *EditPhone = nullptr, *EditGroup = nullptr, *EditTravelPref = nullptr, *EditType = nullptr,
              *EditOther = nullptr, *EditNotes = nullptr, *EditAddlNotes = nullptr, *EditInterfaceID = nullptr;
    QComboBox *ComboName = nullptr, *ComboCity = nullptr, *ComboState = nullptr, *ComboZip = nullptr,
              *ComboCountry = nullptr, *ComboPhone = nullptr, *ComboGroupBatch = nullptr, *ComboTravelPref = nullptr,
              *ComboBusType = nullptr, *ComboOther = nullptr, *ComboNotes = nullptr, *ComboAddlNotes = nullptr,
              *ComboIFID = nullptr;
    TDateEdit *DateEditCreatedFrom = nullptr, *DateEditCreatedTo = nullptr;
    QComboBox *IncInvoiceComboBox = nullptr;
    TDateEdit *IncInvFrom = nullptr, *IncInvTo = nullptr;
    QLabel *LabelIncInvFrom = nullptr, *LabelIncInvTo = nullptr;
    QCheckBox *CheckBoxPrintCap = nullptr, *CrossRefCheckBox = nullptr, *ShowInactiveCheckBox = nullptr;

    // Asks whether to go on with the labels (OK / Cancel); a message box unless set.
    std::function<bool(const QString &Question)> AskContinue;

    QString ProfileTypeValues() const { return m_profileTypeValues; }
    void SetProfileTypeValues(const QString &Values);

    TDMLocalListsLabels &ListsLabelsDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    // Labels of the selection: a profile each, with travelers one more per traveler.
    int LabelCount() const;
    // The label stock and full-page choice; false when the user cancels.
    bool SelectLabelType(int &LabelNo, bool &PrintFullPage);

public slots:
    void IncInvoiceComboBoxChange();
    void ComboBoxFormatChange();

protected:
    void FormCreate() override;

private:
    void PrintLabels(bool IsPreview);
    void CheckProfileTypes();

    QGridLayout *m_grid = nullptr;
    int m_row = 0;
    bool m_stateUpper = true;
    QString m_profileTypeValues;
    std::unique_ptr<TDMLocalListsLabels> m_dm;
};
