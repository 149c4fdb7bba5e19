#pragma once

#include <QString>
#include <QStringList>

class TBaseDatabaseDataModule;

// What a server method asks of the caller's rights before it runs: the
// business area whose level applies and how much of that level it needs.
// One table holds every server class that serves an area. The methods a
// module inherits are classed by their family; the module's own methods by
// name in its entry, and an own method its entry does not name needs the
// right to change, so a new method is never open by oversight.
class TServerRights
{
public:
    enum class TArea { None, Invoice, Payment, Profile, Ledger };
    // Lookup: data other areas' screens read too (names, numbers, totals);
    // it needs no level. Close: closing or reopening a period.
    enum class TNeed { Nothing, Lookup, View, Change, Remove, Close };

    struct TRule
    {
        TArea Area = TArea::None;
        TNeed Need = TNeed::Nothing;
    };

    // "<ServerClass>.<Method>"; a class outside the table needs nothing.
    static TRule RuleOf(const QString &Call);
    // Raises the area's refusal, with the text its screens show, when the
    // session's user may not make the call.
    static void Check(const TBaseDatabaseDataModule &Session, const QString &Call);
    // Whether a back-office user of this level may do what Need asks.
    static bool LevelAllows(int Level, TNeed Need);

    // The server classes of the table.
    static QStringList Classes();
    static TArea AreaOf(const QString &ServerClass);
};
