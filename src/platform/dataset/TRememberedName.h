#pragma once

#include "platform/dataset/FieldDefs.h"

// Where a name written in the code was last found under a name index, known
// by the place of its static letters (a literal's never move or change).
// Plain data, zeroed with the thread.
struct TRememberedName
{
    const TFieldDefs::TNameIndex *Names;
    quint64 Serial;
    const void *Letters;
    qsizetype Size;
    int Index;

    // The thread's entry for these letters under this index, or null. C
    // literals (Literal) and QString literals are kept in tables of their
    // own; each is two-way set-associative, so the few hundred names a save
    // sets row after row rarely push each other out, and a clash only costs
    // the look-up again.
    static const TRememberedName *Find(const TFieldDefs::TNameIndex *Names, const void *Letters, qsizetype Size,
                                       bool Literal);
    static void Remember(const TRememberedName &Entry, bool Literal);
    // Whether the entry stands for these letters under the index as it is.
    bool Holds(const TFieldDefs::TNameIndex *Names, const void *Letters, qsizetype Size) const
    {
        return this->Names == Names && Serial == Names->Serial && this->Letters == Letters && this->Size == Size;
    }
};
