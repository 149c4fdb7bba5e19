/*
 * Declares the dialog that collects the choices for client statements and hands them to a report.
 * The choices live in public widget pointers that start null, and the TFormat values separate the
 * three ways of addressing a statement. The dialog owns its data module through m_dm, and
 * ClientStatementDM() lends it out. Two static hooks, shared by every instance, stand between the
 * dialog and its client picker and remarks prompt, so replacing one affects each open dialog.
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
class TDecimalEdit;
class TDMLocalClientStatement;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// "Client Statement Report": receivable statements of one client, of a group
// as one report, or one per client of a group/batch (or of all clients),
// each to its own file or e-mail recipient.
class TfmClientStmtDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmClientStmtDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmClientStmtDlg() override;

    // The values are fixed numbers from 0 to 2, so code that stores or compares them as integers
    // depends on this numbering.
    enum TFormat { fmSingle = 0, fmGroup = 1, fmBatch = 2 };

    QComboBox *ComboBoxType = nullptr, *EditGroupBatch = nullptr, *EditInvoiceGroup = nullptr,
              *ComboBoxStmtPrintOrder = nullptr, *ComboBoxFormat = nullptr, *cbOrientation = nullptr,
              *ComboBoxUDID = nullptr;
    TVKComboCheckList *ListBoxSubmitTo = nullptr, *ComboBoxClientType = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    QToolButton *ClientButton = nullptr;
    QLineEdit *EditDept = nullptr, *EditPassenger = nullptr;
    TDateEdit *EditDate1 = nullptr, *EditDate2 = nullptr;
    TQLXComboNumCDS *EditHeaderFooter = nullptr;
    TDecimalEdit *EditMinTotalOpen = nullptr;
    QCheckBox *CheckBoxProfileRemarks = nullptr, *CheckBoxPromptRemarks = nullptr, *CheckBoxPrintSegments = nullptr,
              *CheckBoxAgentEmail = nullptr;
    QGroupBox *GroupBoxPrintFields = nullptr;
    QCheckBox *CheckBoxReturnDate = nullptr, *CheckBoxItinerary = nullptr, *CheckBoxClientRemarks = nullptr,
              *CheckBoxSavings = nullptr, *CheckBoxSavingsPct = nullptr, *CheckBoxHighFare = nullptr,
              *CheckBoxFaceValue = nullptr, *CheckBoxDiscount = nullptr, *CheckBoxDepartment = nullptr,
              *CheckBoxInvoiceGroup = nullptr, *CheckBoxInvoiceRemarks = nullptr;

    // The client picker (clients of either kind). Replaceable.
    static std::function<qint64(const QString &Name)> PickClient;
    // The remarks prompt of each statement. Replaceable.
    static std::function<void(const QString &Caption, const QString &DefaultText, QString &Remarks)> PromptRemarks;

    // Dereferences m_dm without a check, so the data module must have been created before this is
    // called. The reference is valid no longer than the dialog.
    TDMLocalClientStatement &ClientStatementDM() const { return *m_dm; }
    // The statement's title for the chosen kind and format.
    QString Title() const;

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    void GetReportRecipient(QString &ReportName, QString &ProfileName, QString &ProfileEmail,
                            QString &ProfileFax) override;
    bool OkToBatch(QString &Msg) override;
    void SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue) override;
    int GetHelpContext() override { return 172; }

public slots:
    void ComboBoxTypeChange();
    void ComboBoxFormatChange();
    void UpdateMinTotalOpen();
    void ComboBoxClientTypeExit();
    void ClientButtonClick();

protected:
    void FormCreate() override;

private:
    // The module's class is just forward-declared here. Deleting it needs the full type, so the
    // destructor is declared above and has to be defined where that type is known.
    std::unique_ptr<TDMLocalClientStatement> m_dm;
};
