#pragma once
// The base of the search screens: criteria (the descendant's controls), query buttons, a
// list of saved settings and a result list fed by a client query module that the
// descendant sets. The query runs on the query thread; single rows are re-read after an
// edit; the record editor steps through the result with the previous and next record.
// The user sorts the result by header clicks or the "Sort" dialog, chooses its columns,
// and prints or exports all or the selected rows (offered once the list-view report is
// registered). A query screen is not listed in the Window menu.

#include "controls/TfmBaseKDVDlg.h"

#include <QVector>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QMenu;
class QPushButton;
class QToolButton;
class TCDSListView;
class TClientDataSet;
class TScrollBox;
class TField;
class TDMLocalBaseQuery;

class TfmBaseRecQueryDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseRecQueryDlg(QWidget *Owner = nullptr, bool Modal = false);

    QFrame *PanelTop = nullptr;
    QPushButton *BtnQuery = nullptr;
    QPushButton *BtnReset = nullptr;
    QPushButton *BtnCount = nullptr;
    QPushButton *BtnSort = nullptr;
    QPushButton *BtnColumns = nullptr;
    QPushButton *BtnDefault = nullptr;
    QComboBox *ComboBoxDialogList = nullptr;
    // The right-hand column (its panel: ScrollBox2->widget()); a hidden button leaves no gap.
    TScrollBox *ScrollBox2 = nullptr;
    QToolButton *BtnNew = nullptr;        // its drop-down: NewMenu
    QPushButton *BtnView = nullptr;
    QToolButton *BtnQueryPrint = nullptr; // the button prints all rows; its drop-down: PrintQueryPopupMenu
    QPushButton *BtnHelp = nullptr;
    QFrame *PanelCriteria = nullptr; // the descendant's criteria, inside CriteriaBox
    TScrollBox *CriteriaBox = nullptr;
    QFrame *PanelSelect = nullptr;
    QPushButton *BtnSelect = nullptr;
    QPushButton *BtnSelectCancel = nullptr;
    TCDSListView *QueryListView = nullptr;
    // The list's pop-up menu: "Select", "New" (with the New menu's items when it has
    // some), "View".
    QMenu *PopupMenu1 = nullptr;
    QAction *MenuSelect = nullptr;
    QAction *MenuNew = nullptr;
    QAction *MenuView = nullptr;
    // One item per kind of record a descendant creates (AddNewMenuItem).
    QMenu *NewMenu = nullptr;
    QMenu *PrintQueryPopupMenu = nullptr;
    QAction *MenuPrintAll = nullptr;
    QAction *MenuPrintSelected = nullptr;
    QAction *MenuExportAll = nullptr;
    QAction *MenuExportSelected = nullptr;

    bool AllowSelect = false;
    bool AllowMultiSelect = false;
    bool AllowNew = true;
    bool AllowView = true;
    bool AutoQuery = false;
    QDate QueryRepFromDate;
    QDate QueryRepToDate;

    // The descendant's query module (not owned). A descendant that frees its module before
    // the window goes sets null first: the list lets go of the module's rows.
    TDMLocalBaseQuery *DMLocalQuery() const { return fDMLocalQuery; }
    void SetDMLocalQuery(TDMLocalBaseQuery *Module);

    virtual QString GetRegistryKeyName() const { return objectName(); }
    virtual QString GetRecNoFieldName() const = 0;
    // Sender: the New button or the New menu's item that was chosen.
    virtual void NewRecord(QObject *Sender) { Q_UNUSED(Sender); }
    // Adds an item to the New menu (the button's drop-down and the pop-up's "New").
    QAction *AddNewMenuItem(const QString &Caption);
    // The base makes the selected row the current record.
    virtual void ViewRecord();
    virtual void SelectRecord();
    // The module's preparation; descendants add their criteria after it.
    virtual void PrepareQuery();
    void Reset(bool LoadDefaults) override;
    void AddWindow(bool) override {}
    void SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue) override;

    // Descendants add their own buttons after the base's rule.
    virtual void UpdateButtons();
    void EnableQueryControls(bool Enable);
    // Raises "Record Not Found." after updating the buttons; a descendant may offer
    // something else instead.
    virtual void HandleNoRecords();
    // Runs the query; MetaDataOnly opens the result without rows.
    void DoQueryClick(bool MetaDataOnly);
    qint64 GetSelectedRecNo();
    // RecNo -1 re-reads the selected row, another number adds that record. A record that
    // no longer matches leaves the list (false).
    bool RefreshRecord(qint64 RecNo);
    bool RefreshSelectedRecords();
    // The record the edit dialog steps to; -1 when it stays.
    virtual qint64 GetNextRecNo();
    virtual qint64 GetPrevRecNo();
    // The record numbers of all rows or of the selected ones, in list order, from FieldName
    // (empty: GetRecNoFieldName).
    void GetRecNoList(bool OnlySelected, QVector<qint64> &RecNoArray, const QString &FieldName = QString());
    // The query module's result.
    TClientDataSet *MainQuery() const;
    bool AtBOF() const;
    bool AtEOF() const;
    int Count();
    void RebuildDialogList();
    // The user's keys: the list's columns, and its kept sort levels.
    QString ColumnSettingsKey() const;
    QString SortSettingsKey() const { return ColumnSettingsKey() + QStringLiteral("\\Sort"); }
    // Sorts an open result by the list's levels and repaints it.
    void ApplySort();
    // All rows or the selected ones: to the list-view report, or to a text file with a
    // caption line.
    void PrintQuery(bool OnlySelected);
    void ExportQuery(bool OnlySelected);

    // The file an export writes; empty when the user cancelled (tests put theirs).
    std::function<QString()> AskExportFileName;
    // A result cell: an amount in cents as "#,##0.00" (a currency field, or whole cents in
    // a column typed as currency), a date in the user's short format, a memo whole, other
    // text up to its first line break.
    static QString QueryFieldText(const TField &Field, quint8 ColType = 0);
    // The field separator of exported files; a TAB unless the agency's settings give another.
    static QString &ExportDelimiter();

public slots:
    void BtnQueryClick();
    void BtnResetClick();
    void BtnCountClick();
    void BtnDefaultClick();
    void BtnViewClick();
    void BtnSelectClick();
    void ComboBoxDialogListChange(int Index);
    void QueryListViewDblClick();
    void BtnQueryPrintClick();
    void BtnSortClick();
    void BtnColumnsClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ArrangeButtons();
    void RunPrintEntry(const std::function<void()> &Action, bool OnlySelected);
    qint64 StepRecNo(int Step);
    TDMLocalBaseQuery *fDMLocalQuery = nullptr;
    QList<TSavedDialogListEntry> m_dialogList;
    bool m_buildingList = false;
};
