#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QString>

#include <memory>

class TDataSet;

// The checks of one run: ordered (by check number for pre-numbered stock,
// else by payment number), the stub texts of the current check, and the
// value of every merge field a check layout holds ("[kind]" in its name).
class TDMLocalCheckWriterChecks : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalCheckWriterChecks", "TdmServerCheckWriterChecks")
public:
    explicit TDMLocalCheckWriterChecks(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalCheckWriterChecks() override;

    // Runs the query and orders the checks; pre-numbered checks must follow
    // each other without a gap or a repeat. The first check is current.
    void RunQuery() override;
    // The stub texts of the current check; once per check, after its number
    // is known.
    void PrepareCheck();
    // The merge-field handler of a check layout.
    void ProcessField(const QString &FieldName, QString &FieldValue);
    // The value of merge kind Kind for the current check ("" for kinds
    // without a value).
    QString FieldValue(int Kind);
    // Writes a printed check's number into its payment.
    void UpdateCheckNo(qint64 PaymentNo, int CheckNo);

    // The layout row in use: its CWLang, Prefix and Suffix are read.
    TDataSet *CheckWriterDS = nullptr;
    // The logged-in user's name (merge kind 33).
    QString UserName;

    TClientDataSet &InvoiceCDS() { return *m_invoices; }
    TClientDataSet &JECDS() { return *m_lines; }

    // The payee's name: the payment's, the profile's payee name, an
    // individual's first and last name, or the profile's name.
    QString PayeeName();
    // The payee's name followed by the payment's address, or the profile's
    // address lines and city line.
    QString PayeeNameAndAddress();

    QString ConfirmNoList, PassNameList, VendorRemarksList, BranchList, RemitAmountList, DepartDateList,
        AgentIdList, AgentNameList, ClientList, InvoiceNoList, InvoiceRemarksList, JEList, JEDtlGLNoList,
        JEDtlGLNameList, JEDtlBranchList, JEDtlCreditList, JEDtlDebitList, JEDtlRemarksList, TotalFareList,
        CommAmountList;

private:
    QString Text(const char *Field);
    std::unique_ptr<TClientDataSet> m_invoices;
    std::unique_ptr<TClientDataSet> m_lines;
};
