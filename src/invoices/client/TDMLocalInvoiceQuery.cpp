#include "invoices/client/TDMLocalInvoiceQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInvoiceQuery, "")
