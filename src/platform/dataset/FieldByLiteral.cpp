#include "platform/dataset/FieldByLiteral.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/TRememberedName.h"

TField *FindFieldByLiteral(TDataSet &Ds, const char *Name)
{
    // Keyed by the definitions' name index, not by the dataset: the nested
    // datasets and deltas made for every record share it, so a batch finds
    // each name once. The index never changes while a dataset holds it, and
    // its serial tells it from a later one at the same address.
    const TFieldDefs::TNameIndex *names = Ds.NameIndex();
    if (!names)
        return Ds.FindField(QString::fromLatin1(Name));
    // A C literal is told by its place alone (size 0), as no QString's letters share it.
    if (const TRememberedName *r = TRememberedName::Find(names, Name, 0, true))
        return Ds.Fields(r->Index);
    // A plain ASCII name is found from its own letters; any other goes into
    // a buffer kept by the thread: a miss costs a look-up, not an allocation.
    const int found = names->Find(QLatin1StringView(Name));
    TField *field = nullptr;
    if (found >= 0 && found < Ds.FieldCount()) {
        field = Ds.Fields(found);
    } else {
        thread_local QString name;
        name = QLatin1StringView(Name);
        field = Ds.FindField(name);
    }
    if (!field)
        return nullptr;
    const int at = field->Index();
    if (at >= 0 && at < Ds.FieldCount() && Ds.Fields(at) == field)
        TRememberedName::Remember({names, names->Serial, Name, 0, at}, true);
    return field;
}

TField *FieldByLiteral(TDataSet &Ds, const char *Name)
{
    if (TField *field = FindFieldByLiteral(Ds, Name))
        return field;
    // Raises the usual error.
    return Ds.FieldByName(QString::fromLatin1(Name));
}
