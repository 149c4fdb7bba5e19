/*
 * Declares the errors a pool raises, under a common base so that a caller can catch them together
 * or by class.
 */
#pragma once

#include "platform/Exception.h"

VESKO_EXCEPTION(TPoolException, Exception);

// Raised with their fixed texts; callers tell "busy" from "missing" by class.
class TPoolExceptionTagNotFound : public TPoolException
{
public:
    TPoolExceptionTagNotFound() : TPoolException(QStringLiteral("Tagged Session Not Found")) {}
    QString ClassName() const override { return QStringLiteral("TPoolExceptionTagNotFound"); }
};

// A match exists but is Locked: DoGrabRetry waits on this one, while the not-found class ends its
// waiting at once.
class TPoolExceptionUnlockedTagNotFound : public TPoolException
{
public:
    TPoolExceptionUnlockedTagNotFound() : TPoolException(QStringLiteral("Unlocked Tagged Session Not Found")) {}
    QString ClassName() const override { return QStringLiteral("TPoolExceptionUnlockedTagNotFound"); }
};

// DoGrabRetry does not catch this one, so it reaches the caller.
class TPoolExceptionMaxItemCount : public TPoolException
{
public:
    TPoolExceptionMaxItemCount() : TPoolException(QStringLiteral("Unable To Add Item To Pool, Max Count Exceeded")) {}
    QString ClassName() const override { return QStringLiteral("TPoolExceptionMaxItemCount"); }
};
