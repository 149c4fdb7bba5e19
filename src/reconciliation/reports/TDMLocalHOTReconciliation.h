#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QDate>
#include <QStringList>

#include <memory>

// Compares the documents of a BSP HOT file with the agency's ARC bookings
// and lists every difference in HOTExceptionCDS (TicketNo, InvoiceNo,
// Exception). FromDate and ToDate keep the period of the last run.
class TDMLocalHOTReconciliation : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalHOTReconciliation", "TdmServerHOTReconciliation")
public:
    explicit TDMLocalHOTReconciliation(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalHOTReconciliation() override;

    // Invalid dates were not entered. Raises "Specified HOT File Not Found"
    // and the file's format errors before anything is compared.
    void GenerateHOTRec(const QDate &ReportStartDate, const QDate &ReportEndDate, const QString &HOTFileName);

    TClientDataSet &HOTExceptionCDS() { return *m_exceptions; }

    QStringList IATANoList;
    QDate FromDate, ToDate;

private:
    void AddException(const QString &TicketNo, const QString &InvoiceNo, const QString &Text);
    std::unique_ptr<TClientDataSet> m_exceptions;
};
