#pragma once
// The "Column Fields" dialog: which of a list's defined columns are shown and in what
// order. Available columns are sorted by caption; displayed ones keep their order and
// move up and down one at a time. The choice can be kept for the user.

#include "controls/TfmBaseItemSelectionDlg.h"

#include <QVector>

class QCheckBox;
class TCDSListView;

class TFmColFieldsDlg : public TfmBaseItemSelectionDlg
{
    Q_OBJECT

public:
    explicit TFmColFieldsDlg(QWidget *Owner = nullptr);

    QPushButton *BtnMoveUp = nullptr;
    QPushButton *BtnMoveDown = nullptr;
    QCheckBox *CheckBoxSaveSettings = nullptr;

    // Displayed: the list's visible columns as the user sees them (each definition takes
    // over its column's width); available: every other definition. Excluded columns are
    // in neither.
    void LoadColumns(TCDSListView &ListView);
    // The definition index of each displayed item, in order.
    QVector<int> DisplayedTags() const;

public slots:
    void BtnMoveUpClick();
    void BtnMoveDownClick();
    void OKBtnClick();

private:
    void MoveDisplayed(int Step);
};

// Shows the dialog for the list; on OK the list shows the chosen columns, and with "Save
// Settings" checked keeps them under Key. False when cancelled.
bool PickListViewColumns(const QString &Key, TCDSListView &ListView);
