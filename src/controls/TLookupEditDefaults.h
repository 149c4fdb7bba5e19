#pragma once
// The program-wide query module of one kind of lookup edit, and every edit of that kind
// alive now, so that a module set after login reaches the edits already made.

#include <QtCore/QList>

class TDMLocalBaseQuery;

template <class TEdit> class TLookupEditDefaults
{
public:
    static TDMLocalBaseQuery* Provider() { return s_provider; }
    static void SetProvider(TDMLocalBaseQuery* Provider)
    {
        s_provider = Provider;
        for (TEdit* E : s_edits)
            E->SetDSProvider(Provider);
    }
    // A new edit takes the current module.
    static void Join(TEdit* Edit)
    {
        s_edits << Edit;
        Edit->SetDSProvider(s_provider);
    }
    static void Leave(TEdit* Edit) { s_edits.removeOne(Edit); }

private:
    static inline TDMLocalBaseQuery* s_provider = nullptr;
    static inline QList<TEdit*> s_edits;
};
