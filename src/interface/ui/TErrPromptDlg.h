#pragma once
// What to do about a check of interface processing that failed: mend the
// value, pass over it once or for the rest of the run, or stop.

#include "controls/TfmBaseKDVDlg.h"
#include "interface/client/TIntfPrompter.h"

#include <functional>

class QLabel;
class QPushButton;

class TErrPromptDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TErrPromptDlg(QWidget *Owner = nullptr);

    QLabel *StaticText1 = nullptr;
    QPushButton *BtnModify = nullptr;
    QPushButton *BtnIgnore = nullptr;
    QPushButton *BtnIgnoreAll = nullptr;
    QPushButton *BtnAbort = nullptr;
    QPushButton *BtnViewSource = nullptr;

    // The stored record the pending one came from; -1 when none.
    qint64 Source_RecNo = -1;
    // Shows the stored record; the dialog stays open.
    std::function<void(qint64 RecNo)> ViewSource;

    // The button chosen; closing the dialog counts as Abort.
    TIntfPrompter::TErrPromptAnswer Answer = TIntfPrompter::epAbort;

    // Shows Msg modally and answers the button chosen.
    TIntfPrompter::TErrPromptAnswer Ask(const QString &Msg, bool CanViewSource);

private:
    void Choose(TIntfPrompter::TErrPromptAnswer Value);
};
