#pragma once
// The base of the search screens: criteria (the descendant's controls), query buttons, a
// list of saved settings and a result list fed by a client query module that the
// descendant sets. The query runs on the query thread; single rows are re-read after an
// edit; the record editor steps through the result with the previous and next record.
// A query screen is not listed in the Window menu.

#include "controls/TfmBaseKDVDlg.h"

class QComboBox;
class QFrame;
class QPushButton;
class TCDSListView;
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
    QPushButton *BtnDefault = nullptr;
    QComboBox *ComboBoxDialogList = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnView = nullptr;
    QPushButton *BtnQueryPrint = nullptr;
    QFrame *PanelCriteria = nullptr; // the descendant's criteria
    QFrame *PanelSelect = nullptr;
    QPushButton *BtnSelect = nullptr;
    QPushButton *BtnSelectCancel = nullptr;
    TCDSListView *QueryListView = nullptr;

    bool AllowSelect = false;
    bool AllowMultiSelect = false;
    bool AllowNew = true;
    bool AllowView = true;
    bool AutoQuery = false;
    QDate QueryRepFromDate;
    QDate QueryRepToDate;

    // The descendant's query module (not owned).
    TDMLocalBaseQuery *DMLocalQuery() const { return fDMLocalQuery; }
    void SetDMLocalQuery(TDMLocalBaseQuery *Module) { fDMLocalQuery = Module; }

    virtual QString GetRegistryKeyName() const { return objectName(); }
    virtual QString GetRecNoFieldName() const = 0;
    virtual void NewRecord() {}
    // The base makes the selected row the current record.
    virtual void ViewRecord();
    virtual void SelectRecord();
    // The module's preparation; descendants add their criteria after it.
    virtual void PrepareQuery();
    void Reset(bool LoadDefaults) override;
    void AddWindow(bool) override {}
    void SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue) override;

    void UpdateButtons();
    void EnableQueryControls(bool Enable);
    // Raises "Record Not Found." after updating the buttons.
    void HandleNoRecords();
    // Runs the query; MetaDataOnly opens the result without rows.
    void DoQueryClick(bool MetaDataOnly);
    qint64 GetSelectedRecNo();
    // RecNo -1 re-reads the selected row, another number adds that record. A record that
    // no longer matches leaves the list (false).
    bool RefreshRecord(qint64 RecNo);
    bool RefreshSelectedRecords();
    qint64 GetNextRecNo();
    qint64 GetPrevRecNo();
    bool AtBOF() const;
    bool AtEOF() const;
    int Count();
    void RebuildDialogList();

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

protected:
    void FormShow() override;

private:
    qint64 StepRecNo(int Step);
    TDMLocalBaseQuery *fDMLocalQuery = nullptr;
    QList<TSavedDialogListEntry> m_dialogList;
    bool m_buildingList = false;
};
