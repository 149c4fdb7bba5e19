#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <exception>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class TDecimalEdit;
class TDMLocalBank;
class TDMLocalCheckWriterChecks;
class TQLXComboBank;
class TQLXComboNumCDS;
class TdmLocalNewCheckWriter;

// "Check Writer": the checks of a bank account printed with a check layout,
// pre-numbered ones in a range or unnumbered ones numbered from a starting
// number (each number written back after its check), through the report
// engine or as raw text on continuous-feed stock.
class TfmCheckWriterDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmCheckWriterDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmCheckWriterDlg() override;

    QComboBox *ComboBoxPrint = nullptr, *ComboBoxPause = nullptr, *cbCheckPrinter = nullptr;
    TQLXComboNumCDS *ComboBoxCW = nullptr;
    TQLXComboBank *EditBankNo = nullptr;
    TDecimalEdit *EditStartCheckNo = nullptr, *EditEndCheckNo = nullptr;
    QLabel *LabelEndCheckNo = nullptr;
    QSpinBox *NumCheck = nullptr;
    QCheckBox *PrintContFeedCheckBox = nullptr;

    qint64 PaymentNo = 0;
    QString PaymentList;

    TDMLocalCheckWriterChecks &ChecksDM() const { return *m_checks; }
    TdmLocalNewCheckWriter &CheckWriterDM() const { return *m_layouts; }

    // Opened by a payment for its check: the bank and the mode locked.
    static TfmCheckWriterDlg *PrintCheck(const QString &PayList, qint64 PayNo, int BankNo, int CheckNo,
                                         QWidget *Owner);

    // The question after the first check; replaceable offscreen.
    static std::function<bool(QWidget *Parent, const QString &Question)> ConfirmFirstCheck;
    // Told the number of checks printed at the end of a run.
    static std::function<void(QWidget *Parent, const QString &Message)> ShowFinished;

    bool PreNumbered() const;
    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    void PrintReportMulti(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    // The starting number from the bank's last check number.
    void BankChange();
    void PrintChange();
    // The check printer chosen or typed: Print is open when a printer of the
    // list is chosen, or for continuous feed when a port or path is typed.
    void cbCheckPrinterChange();
    // The combo names a printer of its list.
    bool CheckPrinterChosen() const;
    bool PrintAllowed() const;
    // The printer text for a raw run: upper-cased, cut before the last " ON ";
    // a path as typed.
    static QString RawPrinterName(const QString &Text);

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void LoadLayout(class TSectionDesigner &Designer);
    std::unique_ptr<TdmLocalNewCheckWriter> m_layouts;
    std::unique_ptr<TDMLocalCheckWriterChecks> m_checks;
    std::unique_ptr<TDMLocalBank> m_bank;
    void ApplyLock();
    void SetupRun(class TCheckWriterRun &Run);
    // The checks of a preview, each under its number with its payee.
    void ShowChecks(const class TCheckWriterRun &Run);
    bool m_bankLocked = false;
    int m_lockedBankNo = -1;
    int m_lockedCheckNo = 0;
    QString m_createError;
    std::exception_ptr m_createFailure;
};
