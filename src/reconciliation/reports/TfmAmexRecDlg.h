#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDMLocalCCFileReconciliation;

// "Client Credit Card Reconciliation": a card company's statement file in
// one of nine layouts against the card-paid bookings, as a report of the
// charges (all, exceptions or valid ones) or a mail-merge file.
class TfmAmexRecDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmAmexRecDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmAmexRecDlg() override;

    QComboBox *ComboBoxCCType = nullptr, *ComboBoxIncItems = nullptr, *ComboFormat = nullptr;
    QLineEdit *EditSubTitle = nullptr, *EditFileName = nullptr;
    QPushButton *ButtonFile = nullptr;

    // The open-file dialog; tests put their own in its place.
    static std::function<QString(QWidget *Parent)> OpenDialog;

    TDMLocalCCFileReconciliation &CCFileReconciliationDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    bool OkToBatch(QString &Msg) override;
    int GetHelpContext() override { return 0; }
    void ButtonFileClick();

    // The report's title and subtitle for the current choices.
    void Titles(QString &Title, QString &SubTitle) const;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalCCFileReconciliation> m_dm;
};
