#include "platform/dataset/TRememberedName.h"

#include <array>

namespace {

constexpr size_t SetBits = 9;
struct TSet
{
    TRememberedName Way[2]; // the later one first
};
thread_local std::array<TSet, size_t(1) << SetBits> remembered;
thread_local std::array<TSet, size_t(1) << SetBits> rememberedLiterals;

TSet &SetOf(const TFieldDefs::TNameIndex *Names, const void *Letters, bool Literal)
{
    // Both places reach the top bits: one name looked up in turn under
    // several indexes (a key column of master and detail) has a set for each.
    const quint64 key = (quint64(quintptr(Names)) * 0xFF51AFD7ED558CCDull) ^
                        (quint64(quintptr(Letters)) * 0x9E3779B97F4A7C15ull);
    const size_t at = size_t(key >> (64 - SetBits));
    return Literal ? rememberedLiterals[at] : remembered[at];
}

} // namespace

const TRememberedName *TRememberedName::Find(const TFieldDefs::TNameIndex *Names, const void *Letters, qsizetype Size,
                                             bool Literal)
{
    const TSet &set = SetOf(Names, Letters, Literal);
    for (const TRememberedName &r : set.Way)
        if (r.Holds(Names, Letters, Size))
            return &r;
    return nullptr;
}

void TRememberedName::Remember(const TRememberedName &Entry, bool Literal)
{
    TSet &set = SetOf(Entry.Names, Entry.Letters, Literal);
    set.Way[1] = set.Way[0];
    set.Way[0] = Entry;
}
