#include "platform/dataset/TRememberedName.h"

#include <array>

namespace {

constexpr size_t SlotBits = 10;
thread_local std::array<TRememberedName, size_t(1) << SlotBits> remembered;

} // namespace

TRememberedName &TRememberedName::Slot(const TFieldDefs::TNameIndex *Names, const void *Letters)
{
    const auto key = (quintptr(Names) >> 4) ^ (quintptr(Letters) * quintptr(0x9E3779B97F4A7C15ull));
    return remembered[size_t(key >> (sizeof(quintptr) * 8 - SlotBits))];
}
