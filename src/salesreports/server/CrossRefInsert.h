#pragma once

#include <functional>

class TSqlTransaction;

// The rows of a user's profile cross-reference, written one at a time.
namespace CrossRefInsert
{
// Runs Insert (one row) in Transaction. A profile already on the list is
// passed over; any other failure is raised. The savepoint lets PostgreSQL go
// on after the refused row.
void UnlessListed(TSqlTransaction &Transaction, const std::function<void()> &Insert);
} // namespace CrossRefInsert
