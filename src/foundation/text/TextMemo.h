#pragma once

#include <QString>

#include <iterator>

// Results of a text routine for texts that come back row after row (a
// statement's text, a generator or key-field name): the last few per thread
// and routine are kept. An entry holds its text, so the same characters at
// the same place are the same text.
namespace TextMemo {

template <class TMake>
QString Of(const QString &Text, TMake Make)
{
    struct TEntry
    {
        QString Text, Result;
        bool Made = false;
    };
    thread_local TEntry kept[16];
    thread_local unsigned next = 0;
    for (const TEntry &e : kept)
        if (e.Made && e.Text.constData() == Text.constData() && e.Text.size() == Text.size())
            return e.Result;
    TEntry &e = kept[next];
    next = (next + 1) % std::size(kept);
    e.Made = false;
    e.Result = Make(Text);
    e.Text = Text;
    e.Made = true;
    return e.Result;
}

inline QString Upper(const QString &Name)
{
    return Of(Name, [](const QString &N) { return N.toUpper(); });
}

} // namespace TextMemo
