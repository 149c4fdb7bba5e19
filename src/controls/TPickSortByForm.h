#pragma once
// The "Sort" dialog: up to three sort levels of a list, each a column and a direction,
// optionally kept per user under a registry key.

#include "controls/ListViewSortSettings.h"
#include "controls/TfmBaseDlg.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TCDSListView;

class TPickSortByForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    TPickSortByForm(TCDSListView &ListView, const QString &RegKey, QWidget *Owner = nullptr);

    QComboBox *ComboBox[3] = {};
    QRadioButton *Ascending[3] = {};
    QRadioButton *Descending[3] = {};
    QCheckBox *CheckBoxSaveSettings = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    void DisableDirection();
    // The chosen levels, gaps closed, as signed 1-based column numbers.
    ListViewSortSettings::TLevels SortBy() const { return m_sortBy; }

public slots:
    void BtnOKClick();

private:
    QString RegKey;
    TCDSListView &fCDSListView;
    QVector<int> m_columns; // definition index of each combo entry after "<none>"
    ListViewSortSettings::TLevels m_sortBy{};
};

// Shows the dialog; true when the user chose levels other than the list's first three
// (they are then the list's).
bool PickListViewSortOrder(TCDSListView &ListView, const QString &Key, bool DisableDirection);
