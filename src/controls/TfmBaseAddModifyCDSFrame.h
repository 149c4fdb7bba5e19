#pragma once
// The embedded form of the setup list: a list of rows that belong to a larger record (the
// segments of a booking, the cards of a profile), edit fields for the selected row (the
// descendant's, in Panel2) and Add, Update and Delete. The frame edits the owner's client
// dataset; the owning dialog saves it with its record.

#include "controls/TfrmBase.h"

class QFrame;
class QObject;
class QPushButton;
class TCDSListView;
class TClientDataSet;

class TfmBaseAddModifyCDSFrame : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfmBaseAddModifyCDSFrame(QWidget *Parent = nullptr);
    ~TfmBaseAddModifyCDSFrame() override;

    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr; // the descendant's edit fields
    TCDSListView *AddModifyListView = nullptr;
    QFrame *PanelButtons = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *UpdateButton = nullptr;

    // -1, -2, -3, ...: temporary keys of new rows; the server replaces them.
    int RecNoIndex() { return --fRecNoIndex; }
    TClientDataSet *Dataset() const { return AddUpdateQuery; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool Value);

    void Translate() override;
    virtual void UpdateFieldsFromGrid() = 0;
    virtual void UpdateGridFromFields() = 0;
    virtual void ClearFields() {}
    virtual void SetDataset(TClientDataSet *Value);
    virtual void Initialize(QObject *DM);
    virtual void Finalize() {}
    virtual void AddRecord();
    virtual void UpdateRecord();
    virtual void DeleteRecord();
    // Where a descendant refuses an add or update (by raising its message).
    virtual void CheckAddUpdate(bool IsAdd) { Q_UNUSED(IsAdd); }
    virtual void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn);
    virtual void Reset() {}

public slots:
    void AddButtonClick();
    void UpdateButtonClick();
    void DeleteButtonClick();
    void ListSelectionChanged();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void HeaderClicked();
    int fRecNoIndex = 0;
    TClientDataSet *AddUpdateQuery = nullptr;
    bool fReadOnly = false;
};
