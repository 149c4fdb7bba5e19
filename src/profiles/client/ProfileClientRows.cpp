/*
 * Copies rows between client datasets and moves primary flags, working through dataset cursors: a
 * search or walk puts a dataset on a row, and the next step acts on that current row. CopyFields
 * is the shared core, used for card and communication copies as well as for the traveler row
 * itself. The traveler routines read the card and communication datasets from first to last
 * without comparing traveler numbers, so they rely on those datasets showing just the current
 * traveler's rows. The flag setters hold bound controls still while the cursor travels.
 */
#include "profiles/client/ProfileClientRows.h"

#include "platform/dataset/ClientDataSet.h"

namespace ProfileClientRows
{
namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
bool HasRows(const TClientDataSet &Ds)
{
    return Ds.Active() && !Ds.IsEmpty();
}
// A hit leaves the dataset on the matching row, which callers then read or edit; a miss leaves it
// past the last row. A closed or empty dataset counts as a miss.
bool Find(TClientDataSet &Ds, qint64 PassengerNo)
{
    if (!HasRows(Ds))
        return false;
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        if (F(Ds, "PassengerNo")->AsLargeInt() == PassengerNo)
            return true;
    return false;
}
// Controls come back on whatever happens in between.
template <class W> void WithControlsDisabled(TClientDataSet &Ds, W Work)
{
    Ds.DisableControls();
    try {
        Work();
    } catch (...) {
        Ds.EnableControls();
        throw;
    }
    Ds.EnableControls();
}
// TravelerName null: the rows are the traveler's own, no display copies.
void AppendCopies(TClientDataSet &From, TClientDataSet &To, TField *TravelerName)
{
    if (!HasRows(From))
        return;
    for (From.First(); !From.Eof(); From.Next()) {
        To.Append();
        CopyFields(From, To);
        // Set after CopyFields, so the traveler's name wins over a TravelerName the source row may
        // have brought along. Targets without that column are left as copied.
        TField *name = TravelerName ? To.FindField(QStringLiteral("TravelerName")) : nullptr;
        if (name)
            name->SetValue(TravelerName->IsNull() ? QVariant() : TravelerName->Value());
        To.Post();
    }
}
} // namespace

// Target must already be in edit or insert state, and posting is left to the caller.
void CopyFields(TDataSet &Source, TDataSet &Target, const QStringList &Except)
{
    for (int i = 0; i < Source.FieldCount(); ++i) {
        TField *from = Source.Fields(i);
        if (dynamic_cast<TDataSetField *>(from) || Except.contains(from->FieldName(), Qt::CaseInsensitive))
            continue;
        if (TField *to = Target.FindField(from->FieldName()))
            to->SetValue(from->IsNull() ? QVariant() : from->Value());
    }
}

void RemoveTravelerCopies(TClientDataSet &Cards, TClientDataSet &Comms)
{
    for (TClientDataSet *ds : {&Cards, &Comms}) {
        if (!ds->Active())
            continue;
        // Settles a row still being edited before the cursor starts to move.
        ds->CheckBrowseMode();
        ds->First();
        while (!ds->Eof()) {
            // Delete brings the following row under the cursor, so Next is called just for rows
            // that stay; calling it after a Delete as well would skip a row.
            if (F(*ds, "Passenger_LinkNo")->IsNull())
                ds->Next();
            else
                ds->Delete();
        }
    }
}

// Adds without looking for earlier copies, so a second run without RemoveTravelerCopies in between
// doubles them. Two travelers with two cards and one card add three rows to Cards.
void AppendTravelerCopies(TClientDataSet &Travelers, TClientDataSet &TravelerCards, TClientDataSet &TravelerComms,
                          TClientDataSet &Cards, TClientDataSet &Comms)
{
    if (!HasRows(Travelers))
        return;
    for (Travelers.First(); !Travelers.Eof(); Travelers.Next()) {
        AppendCopies(TravelerCards, Cards, F(Travelers, "Name"));
        AppendCopies(TravelerComms, Comms, F(Travelers, "Name"));
    }
    Travelers.First();
}

void SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel)
{
    WithControlsDisabled(CommCDS, [&] {
        const auto chosen = CommCDS.GetBookmark();
        // Read before the loop, which moves the cursor off the chosen row.
        const int type = F(CommCDS, "CommType_LinkNo")->AsInteger();
        for (CommCDS.First(); !CommCDS.Eof(); CommCDS.Next()) {
            if (F(CommCDS, "CommType_LinkNo")->AsInteger() != type || F(CommCDS, "IsPrimary")->AsString() != u"Y")
                continue;
            if (ProfileLevel && !F(CommCDS, "Passenger_LinkNo")->IsNull())
                continue;
            CommCDS.Edit();
            F(CommCDS, "IsPrimary")->SetAsString(QStringLiteral("N"));
            CommCDS.Post();
        }
        // The chosen row gets its flag last, because the loop clears it too if it was already
        // primary. With A = Y and B = N of one type and B chosen, A turns N first and then B turns
        // Y.
        CommCDS.GotoBookmark(chosen);
        CommCDS.Edit();
        F(CommCDS, "IsPrimary")->SetAsString(QStringLiteral("Y"));
        CommCDS.Post();
    });
}

// One primary for the whole list: unlike communications, rows are not grouped by type.
void SetPrimaryTraveler(TClientDataSet &TravelerCDS)
{
    WithControlsDisabled(TravelerCDS, [&] {
        const auto chosen = TravelerCDS.GetBookmark();
        for (TravelerCDS.First(); !TravelerCDS.Eof(); TravelerCDS.Next())
            if (F(TravelerCDS, "IsPrimary")->AsString() == u"Y") {
                TravelerCDS.Edit();
                F(TravelerCDS, "IsPrimary")->SetAsString(QStringLiteral("N"));
                TravelerCDS.Post();
            }
        TravelerCDS.GotoBookmark(chosen);
        TravelerCDS.Edit();
        F(TravelerCDS, "IsPrimary")->SetAsString(QStringLiteral("Y"));
        TravelerCDS.Post();
    });
}

bool CopyLinkedTraveler(qint64 PassengerNo, TClientDataSet &FromTravelers, TClientDataSet &FromCards,
                        TClientDataSet &FromComms, TClientDataSet &ToTravelers, TClientDataSet &ToCards,
                        TClientDataSet &ToComms)
{
    // Both searches come before the first edit, so a failure changes no row, though the cursors
    // may have moved. They also select the traveler whose cards and communications are read and
    // extended below.
    if (!Find(FromTravelers, PassengerNo) || !Find(ToTravelers, PassengerNo))
        return false;
    // The link row's own values stay this profile's.
    ToTravelers.Edit();
    CopyFields(FromTravelers, ToTravelers,
               {QStringLiteral("Profile_LinkNo"), QStringLiteral("Relationship"), QStringLiteral("Dept"),
                QStringLiteral("SortNo"), QStringLiteral("IsPrimary")});
    // Counts on from the value just copied, as the field is not among the exceptions: 2 in the
    // source row becomes 3 here.
    if (TField *count = ToTravelers.FindField(QStringLiteral("LinkedProfileCount")))
        count->SetAsInteger(count->AsInteger() + 1);
    ToTravelers.Post();
    AppendCopies(FromCards, ToCards, nullptr);
    AppendCopies(FromComms, ToComms, nullptr);
    return true;
}
} // namespace ProfileClientRows
