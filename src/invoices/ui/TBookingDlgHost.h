#pragma once

// What the booking dialog needs of the invoice dialog it belongs to.
class TBookingDlgHost
{
public:
    virtual ~TBookingDlgHost() = default;
    // The booking dialog closed: the invoice dialog takes over again.
    virtual void ReactivateInvoiceDlg() = 0;
};
