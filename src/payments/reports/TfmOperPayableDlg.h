#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QVector>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMLocalOperPayable;
class TVKComboCheckList;
class TVKProfileEdit;

// "Operating Payables Report": payables by dates entered and payable,
// status, code, payee, remarks and payment group, or exactly the payables a
// caller lists in PayableList, as a report or a mail-merge file.
class TfmOperPayableDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmOperPayableDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmOperPayableDlg() override;

    TDateEdit *EditCreateFrom = nullptr, *EditCreateTo = nullptr;
    TDateEdit *EditPayableFrom = nullptr, *EditPayableTo = nullptr;
    TVKComboCheckList *CheckListStatus = nullptr;
    QLineEdit *EditCode = nullptr, *EditRemarks = nullptr;
    QPushButton *BtnProfile = nullptr;
    TVKProfileEdit *EditProfile = nullptr;
    QComboBox *ComboRemarks = nullptr, *ComboPaymentGroup = nullptr, *ComboFormat = nullptr;
    QCheckBox *CheckPrintJE = nullptr;
    // The payee picker for the typed name (kind Other); tests answer it.
    std::function<qint64(const QString &Name)> PickProfile;
    // When a caller fills it, the report covers exactly these payables. A
    // caller opening the dialog by report id may pass them instead as the
    // "PayableList" argument, numbers separated by ",".
    QVector<qint64> PayableList;

    // Print Payable of the payable query: exactly these payables, with the
    // user's saved settings otherwise, straight to the preview.
    static void PrintPayables(const QVector<qint64> &Payables, QWidget *PreviewOwner);

    TDMLocalOperPayable &OperPayableDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalOperPayable> m_dm;
};
