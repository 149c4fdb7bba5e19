#pragma once
// The window every reconciliation ticks items off in: criteria on top, the
// items with their cleared marks in the middle, OK, Cancel and Apply below.
// What an item is, what cleared means, the totals and the save belong to the
// derived window.

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QToolButton;
class TCDSListColumn;
class TCDSListView;
class TDateEdit;
class TDecimalEdit;
class TDMBaseLocalDatasnap;
class TParams;
class TRowColourDelegate;

class TfmBaseReconciliationDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseReconciliationDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmBaseReconciliationDlg() override;

    // The per-user settings area of the window; empty keeps no layout.
    QString KeyName;
    // The reconciliation's client module (the derived window owns it).
    TDMBaseLocalDatasnap *LocalRecDM = nullptr;

    QWidget *Panel2 = nullptr;
    QPushButton *BtnQuery = nullptr, *BtnDefault = nullptr, *BtnColumns = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    TCDSListView *ListView = nullptr;
    QWidget *ScrollBox1 = nullptr;
    QPushButton *BtnToggleClosed = nullptr, *BtnInvert = nullptr, *BtnClearAll = nullptr, *BtnNew = nullptr,
                *BtnEdit = nullptr, *BtnRefresh = nullptr;
    QToolButton *BtnPrint = nullptr;
    QMenu *PrintQueryPopupMenu = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnApply = nullptr;
    QCheckBox *CheckBoxContinue = nullptr;

    // The file name Export writes to; the save dialog when unset (tests answer).
    std::function<QString()> AskExportFileName;

    // The operations a derived window fills in.
    virtual void InvertRecord() = 0;
    virtual bool IsCleared() = 0;
    virtual void UpdateBalances() {}
    virtual void SetQueryParams(TParams &Params) { Q_UNUSED(Params); }
    virtual void PrepareParams();
    virtual void Query();
    virtual void PrepareQuery();
    virtual void RunQuery();
    virtual void SaveChanges() = 0;
    virtual bool SelectNextOk() { return true; }
    virtual void RefreshRecord() {}
    virtual void RefreshAll() {}
    virtual void AfterQuery() { UpdateBalances(); }
    // Kind: 0 Doc, 1 HTML, 2 PDF preview, 3 Text, 4 Excel.
    virtual void PrintList(int Kind);
    virtual void CopyRefreshedRecord() = 0;

    // One selected row flips and, when SelectNextOk, the next row is
    // selected; several flip once each and stay selected. Balances follow.
    void ToggleSelected();
    // Flips every row in fetched order; with ClearAll only the uncleared ones.
    void InvertItems(bool ClearAll);
    // The list shows no items and its buttons wait for the next query: at the start, and when
    // a saved reconciliation makes way for the next one. The list stays in view.
    void EmptyList();
    // Writes every row, TAB-separated, after a line of column captions.
    void ExportList(const QString &FileName);
    // "\SOFTWARE\VESKO\VESKOWIN\PerUser\<user>\<KeyName>".
    QString ColumnsKey() const;
    // A list column showing the field's cents as money, empty when the field is.
    TCDSListColumn &AddMoneyColumn(const QString &Caption, const QString &FieldName);
    // Midnight of the edit's date; null when it holds none.
    static QDateTime DateOf(TDateEdit *Edit);
    // An amount edit of cents for the criteria and totals.
    static TDecimalEdit *MoneyEdit(QWidget *Parent, bool ReadOnly);

public slots:
    // A failure of the query, a toggle or a refresh is shown to the user.
    void BtnQueryClick();
    void BtnDefaultClick();
    void BtnToggleClosedClick();
    void BtnInvertClick();
    void BtnClearAllClick();
    void BtnApplyClick();
    void BtnCancelClick() { reject(); }
    void BtnRefreshClick();
    void BtnColumnsClick();
    void BtnExportClick();
    void ListViewSelectItem();

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The list repainted after marks changed.
    void RepaintList();

private:
    TRowColourDelegate *m_colours = nullptr;
};
