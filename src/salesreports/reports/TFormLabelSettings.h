#pragma once

#include "controls/TfmBaseDlg.h"
#include "salesreports/reports/TLabelInfo.h"

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// "Label": the label stock to print on and whether each address fills a
// whole sheet. Works on its own copy of the stock table.
class TFormLabelSettings : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TFormLabelSettings(QWidget *Owner = nullptr);

    // The stock offered; a copy of the program-wide table unless set otherwise.
    TLabelArray LabelArray;
    // 1 or 2 after OK, -1 after Cancel.
    int LabelChoice = -1;
    bool PrintFullPage = false;

    QListWidget *ListBoxLabelType = nullptr;
    QLabel *LabelTypeValue = nullptr;  // under "Type:"
    QLabel *LabelHeightValue = nullptr; // under "Height:"
    QLabel *LabelWidthValue = nullptr;  // under "Width:"
    QLabel *PaperSizeValue = nullptr;   // under "Paper Size:"
    QCheckBox *CheckBoxFullPage = nullptr; // "Print Full Page Of Labels For Each Address"
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void LoadLabelTypes();

    // Shows the dialog modally over Owner on a copy of the program-wide table;
    // true with the choice (1 or 2) and the full-page option on OK.
    static bool SelectLabelType(QWidget *Owner, int &LabelChoice, bool &PrintFullPage);
    // Replaces exec() in SelectLabelType (tests answer the dialog through it):
    // gets the filled dialog, answers whether it closed with OK.
    static std::function<bool(TFormLabelSettings &Form)> RunModal;

public slots:
    void ListBoxLabelTypeClick();
    void ListBoxLabelTypeDblClick();
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void FormShow() override;
};
