#pragma once
// A query or report that found nothing to show, or nothing to work with yet: it stops the run
// like a failure, but the user is told it as information ("Record Not Found."), not as an error.

#include "platform/Exception.h"

VESKO_EXCEPTION(ENoRecords, Exception);
