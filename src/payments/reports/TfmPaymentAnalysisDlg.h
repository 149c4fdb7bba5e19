#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QVector>

#include <functional>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMLocalPaymentAnalysis;
class TQLXComboBank;
class TQLXComboBranch;
class TVKComboCheckList;
class TVKProfileEdit;

// "Payment Analysis": payments by type, method, dates, payee, groups, bank,
// branch, card or check number and status, or exactly the payments a caller
// lists in PaymentList, as a report or a mail-merge file.
class TfmPaymentAnalysisDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmPaymentAnalysisDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmPaymentAnalysisDlg() override;

    TVKComboCheckList *CheckListPayType = nullptr, *CheckListPayMethod = nullptr;
    TDateEdit *EditFromDate = nullptr, *EditToDate = nullptr;
    QLineEdit *EditInvoiceRecNo = nullptr, *EditPaymentRecNo = nullptr, *EditRemarks = nullptr;
    QComboBox *ComboProfileType = nullptr;
    QPushButton *BtnProfileName = nullptr;
    TVKProfileEdit *EditProfile = nullptr;
    QComboBox *ComboProfileGroup = nullptr, *ComboPaymentGroup = nullptr;
    TQLXComboBank *ComboBank = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    QLineEdit *EditCheckCCNo = nullptr, *EditNameOnCheck = nullptr, *EditSubTitle = nullptr;
    QComboBox *ComboPayStatus = nullptr, *ComboSortBy = nullptr, *ComboFormat = nullptr;
    QCheckBox *CheckUnapplied = nullptr, *CheckPrintJE = nullptr;
    // The profile picker for the typed name (all kinds); tests answer it.
    std::function<qint64(const QString &Name)> PickProfile;
    // When a caller fills it, the report covers exactly these payments.
    QVector<qint64> PaymentList;

    TDMLocalPaymentAnalysis &AnalysisDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    // The subtitle for the current criteria.
    QString SubTitle() const;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalPaymentAnalysis> m_dm;
};
