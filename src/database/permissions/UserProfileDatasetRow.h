#pragma once

class TClientDataSet;
struct TUserProfileRow;

// The current row of a user-profile dataset (the user-profile module's rows
// with their nested "userSecurityItem" rows) as the permission routines read
// a user. Items come sorted by FieldNo1, then FieldNo2, whatever the nested
// rows' order. No row (inactive or empty) reads as a row without login.
namespace UserProfileDatasetRow
{
// Raises the dataset's "Field 'userSecurityItem' not found" when the
// dataset has no nested security items.
TUserProfileRow Read(TClientDataSet &Dataset);
}
