#pragma once
// What the communications and cards lists share: cell texts of their own columns, the
// traveler's rows drawn grey at profile level, and the word for the people of a profile.

#include <QtCore/QString>

#include <functional>
#include <initializer_list>

class TCDSListView;
class TClientDataSet;
class QWidget;
class TDMLocalProfile;
class TfmBaseTravelerDetailDlg;

namespace ProfileListRows
{
// Text: the cell of FieldName in the dataset's current row; false leaves the field's own text.
using TCellText = std::function<bool(TCDSListView &List, const QString &FieldName, QString &Text)>;

// Cell texts through CellText, and rows with a Passenger_LinkNo drawn grey (128, 128, 128)
// unless Grey says otherwise (traveler mode shows every row as editable).
void Install(TCDSListView &List, const TCellText &CellText, const std::function<bool()> &Grey = {});

// Whether row Row (0-based) was drawn as a traveler's row; filled as rows are fetched.
bool IsTravelerRow(const TCDSListView &List, int Row);

// Traveler mode of a list: the traveler column left out and the profile-level controls
// (traveler name, traveler button) hidden.
void SetTravelerMode(TCDSListView &List, int TravelerColumn, bool EditPassenger,
                     std::initializer_list<QWidget *> ProfileLevelOnly);

// Whether the current row may be changed here: at profile level only the profile's own
// rows (no Passenger_LinkNo); in a traveler dialog every row.
bool RowEditable(const TClientDataSet &Rows, bool EditPassenger);

// "Contact" for profiles other than leisure and corporate, else "Traveler".
QString TravelerWord(TDMLocalProfile *DM);
// The Name of the current traveler of ProfilePassengerCDS.
QString TravelerName(TDMLocalProfile &DM);

// Runs a traveler dialog modally; after OK with changes the profile-level copies are
// rebuilt. True when something changed.
bool RunTravelerDialog(TfmBaseTravelerDetailDlg &Dialog, TDMLocalProfile &DM);

// The traveler button of a profile-level list: makes the traveler of the selected copy the
// current one of ProfilePassengerCDS, calls Open with its number, then shows the list again
// (the copies may have been rebuilt) on the same row. Nothing for a profile's own row.
void OpenTravelerOfSelectedRow(TCDSListView &List, TDMLocalProfile &DM, const std::function<void(qint64)> &Open);
} // namespace ProfileListRows
