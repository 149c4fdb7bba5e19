#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <QDate>

#include <memory>

// Compares an IAR file with the agency's ARC bookings of its week and lists
// every difference in IARExceptionCDS (InvoiceNo, TicketNo, Exception) in the
// order found. StartDate, EndDate, ARCNo, IsIAR2 and IsLTA keep the last
// run's values for the windows.
class TDMLocalIARReconciliation : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalIARReconciliation", "TdmServerIARReconciliation")
public:
    explicit TDMLocalIARReconciliation(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalIARReconciliation() override;

    // True for a readable IAR file; raises "Specified IAR File Not Found" or
    // "Specified IAR File Is Not The Correct Format".
    bool Validate(const QString &IARFileName);
    // An invalid start date takes the week the file names.
    void GenerateIARRec(const QDate &ReportStartDate, const QDate &ReportEndDate, const QString &IARFileName,
                        bool ReportIgnoreVESKOVoidIARValid, bool ReportIgnoreVESKOVoidIARMissing);

    TClientDataSet &IARExceptionCDS() { return *m_exceptions; }

    QDate StartDate, EndDate;
    int ARCNo = 0;
    bool IsIAR2 = false;
    bool IsLTA = false;

private:
    void AddException(qint64 InvoiceNo, const QString &TicketNo, const QString &Text);
    std::unique_ptr<TClientDataSet> m_exceptions;
};
