#pragma once
// "Set Agent Commission": the agent's commission of the listed bookings set
// at once, as an amount or as a percent of the booking's commission.

#include <QDialog>

class QComboBox;
class QPushButton;
class TDecimalEdit;

class TfmAgentRecGlobalModifyDlg : public QDialog
{
    Q_OBJECT

public:
    // SelectionAllowed: rows are selected, so "Selected Query Results" can be chosen.
    explicit TfmAgentRecGlobalModifyDlg(QWidget *Owner, bool SelectionAllowed);

    TDecimalEdit *EditAmount = nullptr;
    TDecimalEdit *EditPercent = nullptr;
    // 0 "Selected Query Results", 1 "All Query Results".
    QComboBox *ComboFor = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    // Cents.
    qint64 Amount();
    // Hundredths of a percent: 10.00 % is 1000.
    qint64 PercentHundredths();
    bool AllRows() const;
    // A percent beyond -10000.00 .. 10000.00 is refused and the dialog stays.
    void accept() override;
};
