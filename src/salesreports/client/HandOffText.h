#pragma once

#include "salesreports/client/PrismRecords.h"

#include <QList>
#include <QString>

#include <utility>

// Text fields as the hand-off files carry them: a tab, CR or LF inside a
// field would start a new field or a new record in the receiver's import, so
// each becomes a blank, as the receivers of these files expect.
namespace HandOffText
{
QString OneLine(QString Text);
// Every text field of the invoice and of its bookings, segments and UDIDs.
PrismRecords::TInvoice OneLine(PrismRecords::TInvoice Invoice);
QList<PrismRecords::TInvoice> OneLine(QList<PrismRecords::TInvoice> Invoices);
// "Invoice 1001": how a warning names the invoice.
QString RecordName(const PrismRecords::TInvoice &Invoice);
// The invoice's text fields that are not empty, with their names
// ("Booking 7301 Passenger Name"), for naming what a file could not hold.
QList<std::pair<QString, QString>> NamedFields(const PrismRecords::TInvoice &Invoice);
} // namespace HandOffText
