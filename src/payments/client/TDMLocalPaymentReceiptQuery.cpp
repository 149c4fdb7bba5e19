/*
 * Registers the receipt query module, which takes its behaviour from its base class.
 */
#include "payments/client/TDMLocalPaymentReceiptQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPaymentReceiptQuery, "")
