#include "platform/dataset/FieldByLiteral.h"

#include "platform/dataset/DataSet.h"

#include <array>
#include <cstdint>

namespace {

// Plain data, zeroed with the thread: no guard on every use.
struct TSlot
{
    const TFieldDefs::TNameIndex *Names;
    quint64 Serial;
    const char *Name;
    int Index;
};

// Direct-mapped: a clash only costs the look-up again.
constexpr size_t SlotBits = 10;
thread_local std::array<TSlot, size_t(1) << SlotBits> remembered;

size_t SlotOf(const TFieldDefs::TNameIndex *Names, const char *Name)
{
    const auto key = (quintptr(Names) >> 4) ^ (quintptr(Name) * quintptr(0x9E3779B97F4A7C15ull));
    return size_t(key >> (sizeof(quintptr) * 8 - SlotBits));
}

} // namespace

TField *FieldByLiteral(TDataSet &Ds, const char *Name)
{
    // Keyed by the definitions' name index, not by the dataset: the nested
    // datasets and deltas made for every record share it, so a batch finds
    // each name once. The index never changes while a dataset holds it, and
    // its serial tells it from a later one at the same address.
    const TFieldDefs::TNameIndex *names = Ds.NameIndex();
    if (!names)
        return Ds.FieldByName(QString::fromLatin1(Name));
    TSlot &slot = remembered[SlotOf(names, Name)];
    if (slot.Names == names && slot.Serial == names->Serial && slot.Name == Name)
        return Ds.Fields(slot.Index);
    // A plain ASCII name is found from its own letters; any other goes into
    // a buffer kept by the thread: a miss costs a look-up, not an allocation.
    const int found = names->Find(QLatin1StringView(Name));
    TField *field = nullptr;
    if (found >= 0 && found < Ds.FieldCount()) {
        field = Ds.Fields(found);
    } else {
        thread_local QString name;
        name = QLatin1StringView(Name);
        field = Ds.FieldByName(name);
    }
    const int at = field->Index();
    if (at >= 0 && at < Ds.FieldCount() && Ds.Fields(at) == field)
        slot = {names, names->Serial, Name, at};
    return field;
}
