#pragma once
// "Journal Entry Query": journal entries by number, dates, posted state, type, code,
// remarks, account, G/L branch, group and amount, one row per entry (summary) or per
// line (detail). From the list an entry is opened, a new ordinary or budget entry
// started, an entry copied, an unposted ordinary entry voided and the selected entries
// printed through the journal entry analysis.

#include "controls/TfmBaseRecQueryDlg.h"
#include "framework/client/TClientPrompt.h"

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class TCDSListColumns;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalJEDtlQuery;
class TDMLocalJEQuery;
class TfmJournalEntryAnalysisDlg;
class TQLXComboGLBranch;
class TVKComboCheckList;
class TVKGLNoEdit;

class TFmJEQueryDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TFmJEQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TFmJEQueryDlg() override;

    QLineEdit *EditRecNo = nullptr;
    TDateEdit *EditActivityDate1 = nullptr, *EditActivityDate2 = nullptr;
    TVKComboCheckList *CheckListStatus = nullptr;
    TVKComboCheckList *CheckListJEType = nullptr;
    TDateEdit *EditPostDate1 = nullptr, *EditPostDate2 = nullptr;
    QLineEdit *EditCode = nullptr;
    QComboBox *ComboRemarks = nullptr;
    QLineEdit *EditRemarks = nullptr;
    TVKGLNoEdit *EditGLNo = nullptr;
    TQLXComboGLBranch *EditGLBranch = nullptr;
    QComboBox *ComboBoxJEGroup = nullptr;
    QPushButton *BtnJEGroup = nullptr;
    TDecimalEdit *EditAmountFrom = nullptr, *EditAmountTo = nullptr;
    QComboBox *ComboAmountType = nullptr;
    QPushButton *BtnVoid = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnToggleView = nullptr;
    QAction *NewJEItem = nullptr, *NewBudgetItem = nullptr;

    TDMLocalJEQuery &dmJEQuery() { return *m_summary; }
    TDMLocalJEDtlQuery &dmJEDtlQuery() { return *m_detail; }
    bool DetailView() const { return m_detailView; }

    // Questions to the user; tests answer them.
    std::function<bool(TClientPrompt::TKind Kind, const QString &Text)> Ask;
    // Shows the analysis of the selected entries; the program previews it.
    static std::function<void(TfmJournalEntryAnalysisDlg &Dlg)> &PreviewAnalysis();

    // The entry of the next (Step 1) or previous (-1) row, which becomes the
    // selected one; -1 when there is none. In either view.
    qint64 StepEntry(int Step);

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void UpdateButtons() override;
    void ViewRecord() override;
    void NewRecord(QObject *Sender) override;
    void PrepareQuery() override;
    QString GetRegistryKeyName() const override;
    QString GetRecNoFieldName() const override;

public slots:
    void BtnToggleViewClick();
    void BtnVoidClick();
    void BtnCopyClick();
    void BtnPrintClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The default groups as the program holds them now, the typed text kept.
    void FillGroupList();
    void SetView(bool Detail);
    void DefineColumns(TCDSListColumns &Columns, bool Detail);
    TDMLocalBaseQuery *CurrentModule();

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalJEQuery> m_summary;
    std::unique_ptr<TDMLocalJEDtlQuery> m_detail;
    bool m_detailView = false;
    // The sort levels of each view while the other is shown.
    std::array<std::array<int, 5>, 2> m_sortBy{};
};
