#pragma once
// Cell texts of the setup lists: an amount column (currency field, 64-bit cents) shows
// "#,##0.00", a null amount an empty cell, a column without a field name nothing, any
// other column the field's text.

#include <functional>

class TCDSListView;
class TClientDataSet;

namespace SetupListCells {

void Install(TCDSListView &List);

// Fills the row being appended or edited and posts it when still in insert or edit
// mode; a failure cancels the row edit and propagates.
void FillAndPost(TClientDataSet &Ds, const std::function<void()> &Fill);

} // namespace SetupListCells
