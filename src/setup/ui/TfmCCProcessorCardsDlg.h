#pragma once
// "Set Up Card Types Per Processor/Bank": the card rates of one processor, edited in
// the processor dialog's rows. Ok only closes: the processor dialog's Ok saves them.

#include "controls/TFmBaseAddModifyCDSDlg.h"

class QComboBox;
class TDataSetField;
class TDecimalEdit;

class TfmCCProcessorCardsDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    explicit TfmCCProcessorCardsDlg(QWidget *Owner = nullptr);
    ~TfmCCProcessorCardsDlg() override;

    // "Other" is the last entry and is stored as 9.
    static QStringList CardTypeNames();
    static int CardTypeNo(int Position);
    static int CardPosition(int TypeNo);

    // The processor the new rows belong to.
    qint32 BankNo = 0;
    qint32 CCProcessorTypeNo = 0;
    qint32 BranchNo = -1;

    QComboBox *ComboBoxCardType = nullptr;
    TDecimalEdit *EditRate = nullptr;    // percent, 2 decimals
    TDecimalEdit *EditTranFee = nullptr; // cents

    // Lists the nested card rows of the processor row the field belongs to.
    void SetCards(TDataSetField *CardField);

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // Refuses a second row of the same card type.
    void CheckAddUpdate(bool IsAdd) override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void CardTypeChange();
    void AmountChange();
};
