#pragma once
// The small window beside the payment dialog's open-item list in which the
// selected booking of a vendor payment is corrected: confirmation number,
// dates, total fare, commission and the tax on it. It reads and writes no
// data: the payment dialog puts the values in, decides with
// SetAdjustmentEnabled what may change, and acts on the reported actions.

#include "controls/TfmBaseDlg.h"

#include <QDate>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDateEdit;
class TDecimalEdit;

class TfmPayQuickEditDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Actions reported through OnUpdate.
    enum TAction { aUpdate = 0, aClose = 1, aNext = 2, aCreateAdj = 3 };
    using TUpdateEvent = std::function<void(int Action)>;

    explicit TfmPayQuickEditDlg(QWidget *Owner = nullptr);

    qint64 CommAmt();
    void SetCommAmt(qint64 Value);
    qint64 GSTAmt();
    void SetGSTAmt(qint64 Value);
    qint64 TotalFare();
    void SetTotalFare(qint64 Value);
    // An invalid date empties the edit.
    QDate DepartDate();
    void SetDepartDate(const QDate &Value);
    QDate ReturnDate();
    void SetReturnDate(const QDate &Value);
    void SetPassengerName(const QString &Value);
    QString ConfirmationNo() const;
    void SetConfirmationNo(const QString &Value);
    // False also empties the amounts and dates; the traveler and the
    // confirmation number stay.
    void SetFormEnabled(bool Value);
    void SetUpdateEnabled(bool Value);
    void SetOnUpdate(TUpdateEvent Value) { fUpdateEvent = std::move(Value); }

    // BookingType: "S" supplier, "C" commission tracking, "R" refund,
    // "V" voucher, empty with no selection. InEOP: the booking's invoice
    // lies in a closed period; AgentPaid: an agent has been paid for it;
    // SubmitToAll: the dialog's submit-to choice is "All".
    void SetAdjustmentEnabled(const QString &BookingType, bool InEOP, bool AgentPaid, bool SubmitToAll,
                              bool NoSelection);

    QLineEdit *EditPassengerName = nullptr;
    QLineEdit *EditConfirmationNo = nullptr;
    TDateEdit *EditDepartDate = nullptr;
    TDateEdit *EditReturnDate = nullptr;
    TDecimalEdit *EditTotalFare = nullptr;
    TDecimalEdit *EditCommAmount = nullptr;
    TDecimalEdit *EditGSTAmt = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *LabelDepartDate = nullptr;
    QLabel *LabelReturnDate = nullptr;
    QLabel *LabelTotalFare = nullptr;
    QLabel *LabelCommAmount = nullptr;
    QLabel *LabelGSTAmt = nullptr;
    QPushButton *BtnUpdate = nullptr;
    QPushButton *BtnCreateAdj = nullptr;
    QPushButton *BtnNext = nullptr;
    QWidget *PanelQEHeader = nullptr;
    QLabel *lblQEHeader1 = nullptr;
    QLabel *lblAdjMsg = nullptr;

public slots:
    void BtnUpdateClick();
    void BtnNextClick();
    void BtnCreateAdjClick();
    void EditValueChanged();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;

private:
    void Raise(int Action);
    void FocusCommission();
    void EnableEdits(bool Confirmation, bool Commission, bool Tax, bool Dates, bool TotalFare);

    TUpdateEvent fUpdateEvent;
    bool fSubmitToAll = false;
    bool m_closeReported = false;
};
