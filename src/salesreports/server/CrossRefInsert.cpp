/*
 * Runs one insert behind a savepoint, so that a duplicate undoes that row alone and the
 * transaction can carry on.
 */
#include "salesreports/server/CrossRefInsert.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlSavepoint.h"

namespace CrossRefInsert
{
void UnlessListed(TSqlTransaction &Transaction, const std::function<void()> &Insert)
{
    TSqlSavepoint point(Transaction, QStringLiteral("CrossRefRow"));
    try {
        Insert();
        point.Release();
    } catch (const ESqlError &e) {
        // Other errors leave before the rollback.
        if (e.Kind() != TSqlErrorKind::UniqueViolation)
            throw;
        point.Rollback();
    }
}
} // namespace CrossRefInsert
