#pragma once
// The base of the setup screens that edit a list of rows on one dialog: the rows in a
// list, edit fields for the selected row (the descendant's, in Panel1), Add, Update and
// Delete, and OK, which sends every change to the server at once. Nothing reaches the
// database before OK; a failed save keeps the dialog open with all its changes.

#include "controls/TfmBaseKDVDlg.h"

#include <QPoint>

#include <memory>

class QFrame;
class QPushButton;
class TCDSListView;
class TClientDataSet;
class TDMBaseLocalDatasnap;

class TFmBaseAddModifyCDSDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TFmBaseAddModifyCDSDlg(QWidget *Owner = nullptr, bool Modal = true);
    ~TFmBaseAddModifyCDSDlg() override;

    QPushButton *AddButton = nullptr;
    QPushButton *UpdateButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QFrame *Panel1 = nullptr; // the descendant's edit fields
    QPushButton *Button1 = nullptr; // Ok
    QPushButton *Button2 = nullptr; // Cancel
    QPushButton *PrintButton = nullptr;
    TCDSListView *AddModifyListView = nullptr;
    // A second cursor on the provider module's rows.
    TClientDataSet &AddUpdateQuery() { return *m_addUpdateQuery; }

    int IndexNo = 0; // rows added since the dataset opened
    bool AutoSelectFirstItem = true;

    // -1, -2, -3, ...: temporary keys of new rows; the server replaces them.
    int RecNoIndex() { return --fRecNoIndex; }

    TDMBaseLocalDatasnap *DMLocalDSProvider() const { return fDMLocalDSProvider; }
    // Runs the module's query when its rows are not open, then shares them.
    void SetDMLocalDSProvider(TDMBaseLocalDatasnap *Module);

    virtual void UpdateFieldsFromGrid() = 0;
    virtual void UpdateGridFromFields() = 0;
    virtual void GetOrderFieldName(QString &Name) { Name.clear(); }
    // Saves every change; false or a failure keeps the dialog open.
    virtual bool ApplyChanges(QObject *Sender);
    virtual void AddRecord();
    virtual void UpdateRecord();
    virtual void DeleteRecord();
    // Where a descendant refuses an add or update (by raising its message).
    virtual void CheckAddUpdate(bool IsAdd) { Q_UNUSED(IsAdd); }
    virtual bool EnableDelete() { return true; }

    // Add follows AddBtn, but stays enabled on a dialog whose rows have no edit fields
    // (a descendant that edits its rows in a window of their own).
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn);
    // Whether the descendant shows fields to fill before Add.
    bool HasEditFields() const;
    void MoveSelectedUp();
    void MoveSelectedDown();
    // The selected row takes TargetRow's order value; TargetRow and the rows after it
    // move down one.
    void MoveRowTo(int TargetRow);
    // Descendants that order their rows switch on reordering by drag and drop.
    void SetRowDragging(bool Value);
    // A drag is accepted only from the list onto itself.
    bool AcceptsRowDrag(QObject *Source) const;

public slots:
    void AddButtonClick();
    void UpdateButtonClick();
    void DeleteButtonClick();
    void Button1Click();
    void Button2Click();
    void ListSelectionChanged();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void FormShow() override;
    void FormClose() override;

private:
    void SwapOrder(int Step);
    int fRecNoIndex = 0;
    bool m_rowDragging = false;
    QPoint m_dragStart;
    TDMBaseLocalDatasnap *fDMLocalDSProvider = nullptr;
    std::unique_ptr<TClientDataSet> m_addUpdateQuery;
};
