#pragma once
// "Bank Rec From File": a bank statement exported as comma-separated text is
// read, its columns given roles, its lines matched against the payments of
// the bank reconciliation window, and the matched payments ticked there.
// Only the window's marks change; saving stays with the window.

#include "reconciliation/client/TBankStatementFile.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TCDSListView;
class TClientDataSet;
class TfmBankRecDlg;

class TfmBankRecFromFileDlg : public QDialog
{
    Q_OBJECT

public:
    // BankRecCDS: the bank window's payments; both partners outlive the wizard.
    TfmBankRecFromFileDlg(TfmBankRecDlg *BankRecDlg, TClientDataSet *BankRecCDS);
    ~TfmBankRecFromFileDlg() override;

    TfmBankRecDlg *BankRecDlg = nullptr;
    TClientDataSet *BankRecCDS = nullptr;

    QStackedWidget *PageControl = nullptr;
    QLineEdit *EditFileName = nullptr;
    QPushButton *BtnBrowse = nullptr;
    // Field 1 .. Field 6.
    std::array<QComboBox *, TBankStatementFile::RoleFields> RoleCombos{};
    QComboBox *ComboFileType = nullptr;
    TCDSListView *FileListView = nullptr;
    TCDSListView *MatchListView = nullptr;
    QPushButton *BtnFindPayment = nullptr, *BtnRefresh = nullptr;
    QPushButton *BtnPrevious = nullptr, *BtnNext = nullptr, *BtnCancel = nullptr;

    TBankStatementFile &StatementFile() { return m_file; }
    // The file the Browse button picks; the open-file dialog when unset.
    std::function<QString()> AskFileName;

    // Back to the first page (a hidden wizard shown again).
    void ShowFirstPage();
    // The roles the six lists show (an unpicked list is "Unknown/Not Used").
    TBankStatementFile::TRoles Roles() const;

public slots:
    // Page 1 reads the file, page 2 builds and matches the statement rows,
    // page 3 ticks the matched payments in the bank window and closes. A
    // failure is shown and the page stays.
    void BtnNextClick();
    void BtnPreviousClick();
    void ComboFileTypeChange();
    void BtnBrowseClick();
    void BtnFindPaymentClick();
    void BtnRefreshClick();

private:
    void NextPage();
    void Match();
    void ShowPage(int Page);
    TBankStatementFile m_file;
};
