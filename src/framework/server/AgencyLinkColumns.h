#pragma once

#include <QString>

// The link columns a saved row may carry that name a row of another table
// of the session's agency (a profile, an invoice, a booking, a branch, a
// payment), with the table and key column they name.
namespace AgencyLinkColumns
{
struct TTarget
{
    QString Table;
    QString KeyColumn;
    bool Valid() const { return !Table.isEmpty(); }
};

// The target of a column (any case); an invalid target for other columns.
TTarget Of(const QString &Column);
} // namespace AgencyLinkColumns
