/*
 * Picks the invoice level, payment level and full-card-number right out of the session's
 * permission set and keeps no copy between calls.
 */
#include "invoices/ui/TInvoiceUserRights.h"

#include "framework/client/TSessionPermissions.h"

TInvoiceUserRights TInvoiceUserRights::Read(TDMAppServerClient *Connection)
{
    const TKDVUserPermissions p = TSessionPermissions::Read(Connection);
    TInvoiceUserRights r;
    r.InvoicePermissions = p.InvoicePermissions;
    r.PaymentPermissions = p.PaymentPermissions;
    r.EnableViewFullCCNo = p.EnableViewFullCCNo;
    return r;
}
