#pragma once
// The rights of the logged-in user the invoice screens read: the invoice and
// payment permission levels (0 read only, 1 read/write, 2 read/write/delete,
// 3 none, 4 create) and the right to see full card numbers.

class TDMAppServerClient;

struct TInvoiceUserRights
{
    enum { ReadOnly = 0, ReadWrite = 1, ReadWriteDelete = 2, NoLevel = 3, CreateOnly = 4 };

    int InvoicePermissions = NoLevel;
    int PaymentPermissions = NoLevel;
    bool EnableViewFullCCNo = false;

    // In process the login's own set, over the application server the user's
    // profile read again. Connection null: the process's.
    static TInvoiceUserRights Read(TDMAppServerClient *Connection);
};
