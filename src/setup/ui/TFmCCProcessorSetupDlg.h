#pragma once
// "Set Up CC Merchant Processors": the agency's card processors per bank account,
// processor type and branch, with the gateway's Bank ID and Terminal ID. The Terminal ID
// is never shown: typed only to replace the stored one. "Cards" edits the selected
// processor's card rates; Ok saves processors and cards together.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QComboBox;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalCCProcessor;
class TNumEdit;
class TQLXComboBank;
class TQLXComboBranch;
class TVKProfileEdit;

class TFmCCProcessorSetupDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TFmCCProcessorSetupDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TFmCCProcessorSetupDlg() override;

    // The processor types by position; 0 is "None".
    static QStringList ProcessorTypeNames();

    QComboBox *ComboBoxProcessor = nullptr;
    TVKProfileEdit *EditProfile = nullptr;
    TQLXComboBank *ComboBank = nullptr;
    QLineEdit *EditBankID = nullptr;
    QLineEdit *EditTerminalID = nullptr;
    QComboBox *ComboBoxReference = nullptr; // 0 Invoice Number, 1 Payment Number
    TNumEdit *EditTimeout = nullptr;
    TQLXComboBranch *ComboBranch = nullptr; // blank = every branch (-1)
    QPushButton *CardsButton = nullptr;

    std::unique_ptr<TDMLocalCCProcessor> DMCCProcessorSetup;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // Refuses an empty Bank ID, then another row of the same type, bank and branch.
    void CheckAddUpdate(bool IsAdd) override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void KeyFieldChange();
    void OtherFieldChange();
    // Opens the card rates of the selected processor.
    void CardsButtonClick();

private:
    void EnableCards();
};
