#pragma once

#include "framework/client/TDMLocalBaseDataset.h"
#include "salesreports/client/PrismRecords.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <memory>

// The invoices of the hand-off exports as four linked datasets: invoices,
// their bookings, and the bookings' segments and user-defined fields. The
// exports derived from it write their files from these rows.
class TDMLocalInvoiceExport : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalInvoiceExport", "TdmServerPrismExport")
public:
    explicit TDMLocalInvoiceExport(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalInvoiceExport() override;

    // The query may be cancelled; card numbers masked unless a descendant
    // or the dialog says otherwise.
    void PrepareQuery() override;
    // Fetches the invoices and links the levels.
    void RunQuery() override;

    TClientDataSet &BookingCDS() { return *m_booking; }
    TClientDataSet &SegmentCDS() { return *m_segment; }
    TClientDataSet &UDIDCDS() { return *m_udid; }

    // The destination the dialog chose: a folder or a file.
    QString FilePath;
    // After a run: where the files got "?" for a letter Windows-1252 has
    // not ("Invoice 1001: Booking 7301 Passenger Name").
    QStringList Unwritable;

    // The linked rows as records, invoices in the main dataset's order.
    QList<PrismRecords::TInvoice> Invoices();
    // A date parameter's day; invalid when not given.
    QDate ParamDate(const QString &Name);
    bool FullCardNumbers();

private:
    void Unbind();
    std::unique_ptr<TClientDataSet> m_booking, m_segment, m_udid;
};
