#include "platform/dataset/FieldByLiteral.h"

#include "platform/dataset/DataSet.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Plain data, zeroed with the thread: no guard on every use.
struct TSlot
{
    const TDataSet *Ds;
    const char *Name;
    int Index;
    int Length;
};

// Direct-mapped: a clash only costs the look-up again.
constexpr size_t SlotBits = 10;
thread_local std::array<TSlot, size_t(1) << SlotBits> remembered;

size_t SlotOf(const TDataSet *Ds, const char *Name)
{
    const auto key = (quintptr(Ds) >> 4) ^ (quintptr(Name) * quintptr(0x9E3779B97F4A7C15ull));
    return size_t(key >> (sizeof(quintptr) * 8 - SlotBits));
}

bool Named(const TField *Field, const char *Name, int Length)
{
    const QLatin1StringView name(Name, Length);
    const QString &had = Field->FieldName();
    return had == name || had.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

TField *FieldByLiteral(TDataSet &Ds, const char *Name)
{
    TSlot &slot = remembered[SlotOf(&Ds, Name)];
    if (slot.Ds == &Ds && slot.Name == Name && slot.Index < Ds.FieldCount()) {
        TField *field = Ds.Fields(slot.Index);
        if (Named(field, Name, slot.Length))
            return field;
    }
    // The name's text goes into a buffer kept by the thread: a miss (a new
    // delta each save) costs a look-up, not an allocation.
    thread_local QString name;
    name = QLatin1StringView(Name);
    TField *field = Ds.FieldByName(name);
    const int at = field->Index();
    if (at >= 0 && at < Ds.FieldCount() && Ds.Fields(at) == field)
        slot = {&Ds, Name, at, int(std::strlen(Name))};
    return field;
}
