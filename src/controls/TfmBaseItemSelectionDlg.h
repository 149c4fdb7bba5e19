#pragma once
// The base of the dialogs that move items between an "available" list (sorted) and an
// "included" list (in the order items were added): the members of a group, say. The
// descendant fills both lists (item data: the item's number), sets the two captions and
// reads the included list after OK.

#include "controls/TfmBaseKDVDlg.h"

class QLabel;
class QListWidget;
class QPushButton;

class TfmBaseItemSelectionDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBaseItemSelectionDlg(QWidget *Owner = nullptr);

    QLabel *SrcLabel = nullptr; // "Available %1:"
    QLabel *DstLabel = nullptr; // "Included %1:"
    QListWidget *SrcList = nullptr;
    QListWidget *DstList = nullptr;
    QPushButton *IncludeBtn = nullptr;
    QPushButton *IncAllBtn = nullptr;
    QPushButton *ExcludeBtn = nullptr;
    QPushButton *ExAllBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // Puts the item kind in place of %1 in both captions.
    void SetItemKind(const QString &Kind);
    // ">" and ">>" while the available list has items, "<" and "<<" while the included one has.
    void SetButtons();
    // From the last item to the first, each selected item goes to the end of Items (so
    // several arrive in reverse order).
    static void MoveSelected(QListWidget *List, QListWidget *Items);
    static int GetFirstSelection(QListWidget *List);
    // Focuses List and selects the item at Index (-1: the first, past the end: the last).
    void SetItem(QListWidget *List, int Index);

public slots:
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExAllBtnClick();

private:
    void MoveAll(QListWidget *From, QListWidget *To);
    void MoveOne(QListWidget *From, QListWidget *To);
};
