#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TBaseDatabaseDataModule;

// What a server method asks of the caller's rights before it runs: the
// business area whose level applies and how much of that level it needs.
// Every server class the server publishes has an entry; a class or method
// without one is refused. The methods a module inherits are classed by
// their family; the module's own methods by name in its entry.
class TServerRights
{
public:
    // Invoice, Payment, Profile, Ledger: the user's level of that area.
    // Setup: the agency's set-up tables, changed by a manager or an
    // administrator. Manager: a manager or an administrator. Administrator:
    // an administrator only. None: the session itself, or a module that
    // judges each row by the user's own rights (its entry says why).
    enum class TArea { None, Invoice, Payment, Profile, Ledger, Setup, Manager, Administrator };
    // Lookup: data other areas' screens read too (names, numbers, totals);
    // it needs no level. Close: closing or reopening a period. Refused: no
    // entry, never allowed.
    enum class TNeed { Nothing, Lookup, View, Change, Remove, Close, Refused };

    struct TRule
    {
        TArea Area = TArea::None;
        TNeed Need = TNeed::Refused;
        // Main-menu items (permission ids) of the windows that make the
        // call; the call needs one of them not disabled for the user.
        QList<int> MenuItems;
        // A manager or an administrator only, besides the area's level.
        bool ManagerToo = false;
    };

    // "<ServerClass>.<Method>", names in any case.
    static TRule RuleOf(const QString &Call);
    // Raises the area's refusal, with the text its screens show, when the
    // session's user may not make the call.
    static void Check(const TBaseDatabaseDataModule &Session, const QString &Call);
    // Whether a back-office user of this level may do what Need asks.
    static bool LevelAllows(int Level, TNeed Need);
    // Whether a menu item is disabled for a user with this list of disabled
    // items: the item itself or a menu above it.
    static bool MenuItemDisabled(int Item, const QString &DisabledItems);

    // The server classes of the table.
    static QStringList Classes();
    static TArea AreaOf(const QString &ServerClass);
    // Why a class of no area needs no level.
    static QString ReasonOf(const QString &ServerClass);
};
