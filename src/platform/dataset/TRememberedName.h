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

    // The thread's entry for these letters under this index: a direct-mapped
    // table, where a clash only costs the look-up again.
    static TRememberedName &Slot(const TFieldDefs::TNameIndex *Names, const void *Letters);
    // Whether the entry stands for these letters under the index as it is.
    bool Holds(const TFieldDefs::TNameIndex *Names, const void *Letters, qsizetype Size) const
    {
        return this->Names == Names && Serial == Names->Serial && this->Letters == Letters && this->Size == Size;
    }
};
