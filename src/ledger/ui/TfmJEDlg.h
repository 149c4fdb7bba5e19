#pragma once
// The journal-entry dialog: an entry typed, viewed, corrected and saved, and
// the vehicle of every generated entry (end of period, year end, budget) and
// of the entries proposed for payments and payables. On Ok it enforces the
// balance, the agency's branch rules, the closed period and, for proposed
// entries, the agreement with the payment.

#include "controls/TFmBaseAddModifyCDSDlg.h"
#include "framework/client/TClientPrompt.h"

#include <QDate>
#include <QMap>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TClientDataSet;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalJE;
class TFmJEQueryDlg;
class TQLXComboGLBranch;
class TUserEditWatcher;
class TVKGLNoEdit;

class TfmJEDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // The login's facts the dialog obeys; the shell fills them at login.
    struct TSessionFacts
    {
        // 0 read only, 1 read/write, 2 read/write/delete, 3 none, 4 create.
        int GLPermissionLevel = 3;
        bool ProhibitClosedPeriod = false;
    };
    static TSessionFacts &Session();

    // Connection: the session's (null: the process-wide one).
    explicit TfmJEDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, bool Modal = true);
    ~TfmJEDlg() override;

    // Opens entry RecNo; the modal result, or 0 when modeless.
    static int ShowJE(bool Modal, TFmJEQueryDlg *JEQueryFm, QWidget *AOwner, qint64 RecNo,
                      TDMAppServerClient *Connection = nullptr);
    // A new entry of the type, or a copy of CopyJE_No; modal: the saved
    // entry's number after Ok, else -1.
    static qint64 NewJE(int JE_Type, bool Modal, bool ReverseCopy, QWidget *AOwner, TFmJEQueryDlg *JEQueryFm,
                        qint64 CopyJE_No, TDMAppServerClient *Connection = nullptr);

    // JE_No -1: a new entry.
    void LoadJE(qint64 JE_No, int JE_Type, qint64 CopyJE_No, bool ReverseCopy, TClientDataSet *CopyJEDtlCDS = nullptr);
    void LoadRecord(qint64 RecNo, qint64 CopyRecNo);
    void NewRecord();
    // The two foreign-currency amounts are not used.
    void AddDetail(qint32 GLNo, const QString &GLName, qint32 Branch, const QString &Remarks,
                   const QString &JEDtlGroup, qint64 DebitAmt, qint64 CreditAmt, qint64 FCDebitAmt = 0,
                   qint64 FCCreditAmt = 0);
    // BudgetDataset: GL_LinkNo, GLName, JETotal (cents).
    void GenerateBudget(const QDate &BudgetDate, const QDate &FromDate, const QDate &ToDate, qint32 GLBranchNo,
                        int Delta, TClientDataSet &BudgetDataset);
    // EOPDataset: GL_LinkNo, Branch_LinkNo, Remarks, JEDtlGroup, DebitAmount, CreditAmount.
    void GenerateEOP(const QDate &FromDate, const QDate &ToDate, bool PseudoEOP, TClientDataSet &EOPDataset);
    // YearEndDataset: GLNo, GLBranchNo, Balance, PostRule; YearEndREDataset:
    // GLBranchNo, Balance, PostRule.
    void GenerateYearEnd(const QDate &YearEndDate, TClientDataSet &YearEndDataset, TClientDataSet &YearEndREDataset);
    // The lines of a TAB-separated text file (Windows-1252) with a header row.
    void ImportFromFile(const QString &FileName);
    void InvertLines();
    void MoveLine(int Step);

    bool Validate() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void GetOrderFieldName(QString &Name) override { Name = QStringLiteral("indexNo"); }
    bool ApplyChanges(QObject *Sender) override;
    void AddRecord() override;
    void UpdateRecord() override;
    void DeleteRecord() override;
    void CheckAddUpdate(bool IsAdd) override;

    TDMLocalJE &DMJE() { return *m_dmje; }
    TClientDataSet &Lines();
    qint64 DebitTotal() const { return m_debitTotal; }
    qint64 CreditTotal() const { return m_creditTotal; }

    // Questions to the user; tests answer them.
    std::function<bool(TClientPrompt::TKind Kind, const QString &Text)> Ask;
    // The file "Import From File" reads; empty for none.
    std::function<QString()> ChooseImportFile;
    // The query screen's next (1) or previous (-1) entry; -1 when none.
    std::function<qint64(int Step)> QueryStep;

    QLabel *JENumberLabel = nullptr;
    TDateEdit *EditActivityDate = nullptr;
    QPlainTextEdit *MemoRemarks = nullptr;
    QLineEdit *EditJECode = nullptr;
    QLabel *LabelPostDate = nullptr;
    TDateEdit *EditPostDate = nullptr;
    QComboBox *JEGroup = nullptr;
    QPushButton *JEGroupButton = nullptr;
    QLineEdit *EditDebitTotal = nullptr;
    QLineEdit *EditCreditTotal = nullptr;
    TVKGLNoEdit *GLNameNo = nullptr;
    QLabel *LabelBranch = nullptr;
    TQLXComboGLBranch *EditBranchNo = nullptr;
    TDecimalEdit *EditDr = nullptr;
    TDecimalEdit *EditCr = nullptr;
    QLineEdit *EditJEDtlRemarks = nullptr;
    QComboBox *JEDtlGroup = nullptr;
    QCheckBox *CheckBoxContinue = nullptr;
    QPushButton *BtnHistory = nullptr;
    QPushButton *BtnPrev = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnInvert = nullptr;
    QPushButton *BtnViewPymtPayable = nullptr;
    QPushButton *BtnMoveUp = nullptr;
    QPushButton *BtnMoveDown = nullptr;
    QPushButton *BtnImport = nullptr;
    TVKGLNoEdit *VKGLNoEdit1 = nullptr;

    int JEType = 1;
    bool Posted = false;
    bool ForceJE = false;
    TFmJEQueryDlg *JEQueryFm = nullptr;
    bool IsNew = false;
    QString CaptionStr;
    bool DoQueryRefresh = false;
    qint64 BankGLNo = 0;
    qint64 JENo = 0;
    qint64 Payable_LinkNo = 0;
    qint64 Payment_LinkNo = 0;
    // 0 not proposed, 1 proposed, 2 and above mandatory.
    int IsPrompt = 0;
    QDate PromptDate;
    qint64 PromptAmount = 0;
    QWidget *Active_Control = nullptr;

    // The agency's settings as read on create.
    int AllowBranch = 0;
    bool ForceJEBranch = false;
    int DefaultGLBr = -1;
    qint32 IncomeStmtMin = 0, IncomeStmtMax = 0;
    qint32 TransferGLNo = 0;
    QString TransferGLName;
    qint32 RetainedEarningsGLNo = 0;

    // The query screen that opened the dialog: its next and previous
    // entries, its row refreshed after a save.
    void AttachQuery(TFmJEQueryDlg *Query);

    // True for an account the branch applies to.
    bool BranchApplies(qint32 GLNo) const;

    // The user's column layout of the lines.
    static QString ColumnSettingsKey();

    // The user typed, picked or ticked something since the entry was loaded.
    bool Changed();

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // Cancel and the close box ask before the user's changes are dropped.
    void reject() override;

private:
    void OkClick(int Step);
    void CancelClick();
    bool AskUser(TClientPrompt::TKind Kind, const QString &Text);
    void SaveLine(bool IsNew, qint32 GLNo, const QString &GLName, qint32 Branch, qint64 Debit, qint64 Credit,
                  const QString &Remarks, const QString &Group);
    void SaveLineFromFields(bool IsNew);
    void ProposeNextLine();
    void ClearLineFields();
    void ShowTotals();
    void BindLines();
    void LineFieldChanged();
    void RefreshList();
    // The account's name from the chart; raises for an unknown account.
    QString LookUpGLName(qint32 GLNo);
    void UpdateSelectionState();
    void SetLineFieldsEnabled(bool Enabled);
    void StartGenerated(int Type, const QDate &ActivityDate);
    qint32 SelectedBranch();
    void FillGroupLists();

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalJE> m_dmje;
    qint64 m_debitTotal = 0;
    qint64 m_creditTotal = 0;
    bool m_loading = false;
    int m_maxIndexNo = 0;
    TUserEditWatcher *m_edits = nullptr;
    bool m_cancelConfirmed = false;
};
