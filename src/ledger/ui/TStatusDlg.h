#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small progress window of long ledger runs: its users set the caption,
// the label and the bar's range, show it modeless, advance the bar per item
// while letting events run, and stop when Stop is set.
class TStatusDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TStatusDlg(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QProgressBar *PBar = nullptr;
    QPushButton *BtnAbort = nullptr;
    // Set once Stop is pressed.
    bool Stop = false;
};
