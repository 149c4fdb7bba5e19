#pragma once

#include <functional>
// How a booking's commission is shared among agents: an amount or a rate of
// the booking commission per agent. Refund amounts are edited positive and
// stored negative.

#include "controls/TfmBaseAddModifyCDSFrame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TVKProfileEdit;

class TfmBookingAgentFrame : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmBookingAgentFrame(QWidget *Parent = nullptr);
    ~TfmBookingAgentFrame() override;

    TVKProfileEdit *EditAgent = nullptr;
    QRadioButton *ButtonInside = nullptr;
    QRadioButton *ButtonOutside = nullptr;
    TDecimalEdit *EditAmount = nullptr;  // cents
    TDecimalEdit *EditPercent = nullptr; // hundredths of a percent
    TDateEdit *EditDatePaid = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QComboBox *ComboBoxAction = nullptr;
    QLabel *DispBookingCommission = nullptr;
    QLabel *DispAgentCommission = nullptr;
    QLabel *LabelQuorvelComm = nullptr;
    QPushButton *BtnDefaultRate = nullptr;
    QPushButton *AgentButton = nullptr;
    // The agent picker (replaceable): the chosen profile's number, 0 for none.
    std::function<qint64(const QString &Name)> PickAgent;
    // A new agent profile named Name (replaceable): its number, -1 after Cancel.
    std::function<qint64(const QString &Name)> CreateAgent;
    QPushButton *ViewPymtButton = nullptr;
    // Opens the agent's payment, not modal; none: "View Pymt" stays off.
    std::function<void(qint64 PaymentNo)> ShowPayment;

    // For the agents' default rates; none: no default rates.
    TDMLocalProfile *DMProfile = nullptr;
    // Set when the totals were refreshed; the dialog reads and clears it.
    bool AgentBkgChange = false;

    void SetInvoiceType(const QString &Value);
    int FareSign() const { return fFareSign; }
    // The commission the rates apply to (cents, as shown).
    void SetBookingCommission(qint64 Cents);
    qint64 BookingCommission() const { return m_bookingCommission; }

    void Translate() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void ClearFields() override;
    void AddRecord() override;
    void UpdateRecord() override;
    void DeleteRecord() override;
    void UpdateAgentTotals();
    // Sum of the rows' amounts as shown.
    qint64 AgentTotal();

public slots:
    void AgentChange();
    void EditAmountValueChanged();
    void EditPercentValueChanged();
    void EditAgentValueChanged();
    void DefaultRateClick();
    void AgentButtonClick();
    void EditAgentCreateNew();
    void ViewPymtButtonClick();

private:
    void FetchDefaultRate(bool Forced);
    // The profile becomes the agent, with its default rate.
    void SetAgent(qint64 ProfileNo);
    QString fInvoiceType;
    int fFareSign = 1;
    qint64 m_bookingCommission = 0;
    bool m_loading = false;
};
