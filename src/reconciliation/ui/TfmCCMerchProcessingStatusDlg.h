#pragma once
// "C/C Processing Status": the card being charged and how far the run is,
// with a Cancel that takes effect before the next card.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TfmCCMerchProcessingStatusDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmCCMerchProcessingStatusDlg(QWidget *Owner = nullptr);

    QLabel *LabelCCNo = nullptr, *LabelName = nullptr, *LabelAddress = nullptr, *LabelAmount = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *BtnCancel = nullptr;
    bool Cancelled = false;

    // Shows the item about to be charged (masked number, cents) and lets
    // the message loop run.
    void UpdateStatus(const QString &CCNo, const QString &Name, const QString &Address, qint64 Amount);
    // One item further, charged or skipped.
    void Step();
};
