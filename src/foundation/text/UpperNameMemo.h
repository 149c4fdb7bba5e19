#pragma once

#include <QString>

#include <iterator>

// Upper-cased names looked up row after row (generators, key fields): the
// last few per thread are kept. An entry holds its name, so the same
// characters at the same place are the same name.
namespace UpperNameMemo {

inline QString Upper(const QString &Name)
{
    struct TEntry
    {
        QString Name, Upper;
    };
    thread_local TEntry kept[8];
    thread_local unsigned next = 0;
    for (const TEntry &e : kept)
        if (!e.Upper.isNull() && e.Name.constData() == Name.constData() && e.Name.size() == Name.size())
            return e.Upper;
    TEntry &e = kept[next];
    next = (next + 1) % std::size(kept);
    e.Upper = Name.toUpper();
    e.Name = Name;
    return e.Upper;
}

} // namespace UpperNameMemo
