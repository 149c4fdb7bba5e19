#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class TClock;
class TDateEdit;
class TDMLocalACHExport;
class TQLXComboBank;

// "ACH Export": the uncleared ACH payments made from one bank account in a
// date range, written as a NACHA credit file for the bank or listed as a
// report for checking.
class TfmACHExportDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmACHExportDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmACHExportDlg() override;

    QComboBox *ComboBoxFormat = nullptr, *ComboBoxPayType = nullptr;
    TQLXComboBank *edBankNo = nullptr;
    TDateEdit *edFrom = nullptr, *edTo = nullptr;
    // The day the bank is to pay the payees; the next business day after a reset.
    TDateEdit *edEffectiveDate = nullptr;
    QLineEdit *EditClientNumber = nullptr, *EditFileDescriptor = nullptr;

    // The time written into the file; null: the system clock.
    TClock *Clock = nullptr;
    // Tells the user what was not sent; a message box on the desktop.
    std::function<void(const QString &Text)> ShowInformation;

    TDMLocalACHExport &ACHExportDM() const { return *m_dm; }

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }
    // Asks for the file name and writes the payments fetched; the file is
    // opened for viewing with IsPreview.
    void WriteACHFile(bool IsPreview);
    // The file descriptor can be typed only for a bank that asks for it.
    void BankChanged();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalACHExport> m_dm;
};
