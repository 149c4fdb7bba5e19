#pragma once
#include "platform/Exception.h"

// A query that ran on the cancellable worker failed; the text is the
// database's message.
VESKO_EXCEPTION(EQueryExecuteException, Exception);
// The client cancelled a query while it ran.
VESKO_EXCEPTION(ECancelThreadException, Exception);
// The client cancelled while the rows were being processed.
VESKO_EXCEPTION(ECancelQueryException, Exception);
