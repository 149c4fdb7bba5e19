#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <QDate>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDMLocalIARReconciliation;
class TfmPaymentDlg;

// "IAR Reconciliation": the exceptions of an IAR file for the ARC payment
// being entered, with the file checked against the payment's ARC number and
// period, and a way to the open item (or the booking) of a listed ticket.
class Tfmiarrec2dlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    Tfmiarrec2dlg(int ARCNo, const QDate &ARCFrom, const QDate &ARCTo, TfmPaymentDlg *PaymentDlg,
                  QWidget *Owner = nullptr);
    ~Tfmiarrec2dlg() override;

    QPushButton *BtnIARFile = nullptr, *BtnQuery = nullptr, *BtnFindTicket = nullptr, *BtnOK = nullptr;
    QLineEdit *EditIARFile = nullptr;
    QCheckBox *CheckBoxIgnoreValid = nullptr, *CheckBoxIgnoreMissing = nullptr, *CheckBoxStayOnTop = nullptr;
    QTreeWidget *ListView = nullptr;

    TDMLocalIARReconciliation &IARRecDM() const { return *m_dm; }

    // The file's exceptions into the list (its own week); then raises "ARC
    // Number does not match" or "ARC Period Dates do not match" when the
    // file is not the payment's.
    void Query();
    // The selected exception's ticket: the payment's open item when it has
    // one, else the invoice query in booking view; false without a ticket.
    bool FindTicket();

    // Opens the invoice query for a ticket; the program's is the shell's.
    std::function<void(const QString &TicketNo)> OpenInvoiceQuery;

public slots:
    void BtnQueryClick();
    void BtnFindTicketClick();
    void CheckBoxStayOnTopClick();

private:
    std::unique_ptr<TDMLocalIARReconciliation> m_dm;
    int m_arcNo;
    QDate m_from, m_to;
    QPointer<TfmPaymentDlg> m_payment;
};
