/*
 * Answers lookups of report fields, their SQL and their table joins from one catalogue that is
 * built on first use and not changed afterwards. Build copies the static rows, adds the UDID
 * entries and derives the column names last, since these need the finished headings. The lookup
 * functions return references into that catalogue, which lives until the program ends. JoinClosure
 * uses the same join entries to put the tables a report needs into a workable order.
 */
#include "salesreports/catalog/RepGenFields.h"

#include "salesreports/catalog/ERepGenFieldError.h"
#include "salesreports/catalog/RepGenFieldsData_p.h"

#include <QtCore/QHash>

#include <array>
#include <memory>

namespace RepGenFields {
namespace {

// Fields, SQL and ColumnNames are indexed by field number directly, hence the extra slot 0, which
// holds no field. Joins is indexed by alias ordinal.
struct Catalogue
{
    std::array<RepDataField, RepFieldCount + 1> Fields;
    std::array<RepFieldSQL, RepFieldCount + 1> SQL;
    std::array<RepTableJoin, TableAliasCount> Joins;
    std::array<QString, RepFieldCount + 1> ColumnNames;
    QHash<QString, int> ByColumnName; // case-folded name -> first number
};

// An explicit name is used unchanged. Otherwise the heading loses its spaces and the characters #,
// - and /, so "UDID #007" becomes UDID007.
QString DeriveColumnName(const RepDataField &Field)
{
    if (!Field.Name.isEmpty())
        return Field.Name;
    QString n = Field.Desc;
    n.remove(QLatin1Char(' '));
    n.remove(QLatin1Char('#'));
    n.remove(QLatin1Char('-'));
    n.remove(QLatin1Char('/'));
    return n;
}

// Gives every UDID number a text field and a join of its own. Number 7 gets field 71, the heading
// "UDID #007" and the expression U7.UDID.
void AddUDIDs(Catalogue &C)
{
    for (int u = 1; u <= UDIDCount; ++u) {
        const int no = UDIDFieldNo(u);
        RepDataField &f = C.Fields[no];
        f.Desc = QStringLiteral("UDID #%1").arg(u, 3, 10, QLatin1Char('0'));
        f.FTyp = RepDataField::ftText;
        f.Size = 60;
        f.KeySize = 25;
        f.Tag = no;
        C.SQL[no].F = QStringLiteral("U%1.UDID").arg(u);
        C.SQL[no].T = UDIDTableAlias(u);
        RepTableJoin &j = C.Joins[TableAliasOrdinal(UDIDTableAlias(u))];
        // The repeated %1 is replaced everywhere by the same number. The join condition refers to
        // B, so Tbl_B is set as the parent and JoinClosure places it first.
        j.S = QStringLiteral("Left Join UDIDS U%1 on U%1.Booking_LinkNo=B.BookingNo and U%1.UDIDNo=%1 ").arg(u);
        j.T = TableAlias::Tbl_B;
    }
}

std::unique_ptr<Catalogue> Build()
{
    auto c = std::make_unique<Catalogue>();
    for (int i = 0; i < RepGenFieldsData::FieldCount; ++i) {
        const RepGenFieldsData::FieldRow &r = RepGenFieldsData::Fields[i];
        RepDataField &f = c->Fields[r.No];
        f.Desc = QString::fromUtf16(r.Desc);
        f.Size = r.Size;
        f.KeySize = r.Size;
        f.Tag = r.Tag;
        f.FTyp = quint8(r.FTyp);
        f.AltKeyField = r.AltKeyField;
        f.Name = QString::fromUtf16(r.Name);
        f.SortField = r.SortField;
        f.Hidden = r.Hidden;
        c->SQL[r.No].F = QString::fromUtf16(r.F);
        c->SQL[r.No].T = r.T;
    }
    for (int i = 0; i < RepGenFieldsData::JoinCount; ++i) {
        const RepGenFieldsData::JoinRow &r = RepGenFieldsData::Joins[i];
        RepTableJoin &j = c->Joins[TableAliasOrdinal(r.Alias)];
        j.S = r.S ? QString::fromUtf16(r.S) : QString();
        j.T = r.Parent;
    }
    AddUDIDs(*c);
    // Has to run after AddUDIDs, or those fields would have no column names.
    for (int no = RepFieldCount; no >= 1; --no) {
        c->ColumnNames[no] = DeriveColumnName(c->Fields[no]);
        // Walking down leaves the lowest number for a name shared by several.
        c->ByColumnName.insert(c->ColumnNames[no].toCaseFolded(), no);
    }
    return c;
}

const Catalogue &Cat()
{
    // Initialised once, even if several threads make the first call together.
    static const std::unique_ptr<Catalogue> c = Build();
    return *c;
}

} // namespace

bool IsValidFieldNo(int No) { return No >= 1 && No <= RepFieldCount; }

void CheckFieldNo(int No)
{
    if (!IsValidFieldNo(No))
        throw ERepGenFieldError(QStringLiteral("Invalid Report Field: %1").arg(No));
}

const RepDataField &RepDataFields(int No)
{
    CheckFieldNo(No);
    return Cat().Fields[No];
}

const RepFieldSQL &RepFieldSQLs(int No)
{
    CheckFieldNo(No);
    return Cat().SQL[No];
}

// Alias has to be a declared one; the assertion is active only in builds that keep assertions.
const RepTableJoin &RepTableJoins(TableAlias Alias)
{
    const int o = TableAliasOrdinal(Alias);
    Q_ASSERT(o >= 0 && o < TableAliasCount);
    return Cat().Joins[o];
}

QString TableAliasName(TableAlias Alias)
{
    if (const int u = TableAliasUDIDNo(Alias))
        return QStringLiteral("Tbl_U%1").arg(u);
    static const char *const names[] = {"Tbl_I", "Tbl_B", "Tbl_PV", "Tbl_PC", "Tbl_SUB", "Tbl_T", "Tbl_PDC",
        "Tbl_PayC", "Tbl_PMC", "Tbl_PDV", "Tbl_PayV", "Tbl_PMV", "Tbl_FC", "Tbl_Br", "Tbl_TKT"};
    static const char *const named[] = {"Tbl_AI", "Tbl_AO", "Tbl_AIP", "Tbl_AOP", "Tbl_CP", "Tbl_PP", "Tbl_CN",
        "Tbl_S", "Tbl_CA", "Tbl_CityN", "Tbl_VA", "Tbl_Host", "Tbl_Home", "Tbl_IntlInd", "Tbl_IPayS", "Tbl_CPayS",
        "Tbl_VPayS", "Tbl_AB", "Tbl_ABP", "Tbl_AT", "Tbl_ATP", "Tbl_IT"};
    // Both tables follow the order of the alias ordinals, so a change in that order has to be made
    // here too. Ordinal 114 gives Tbl_AI and 135 gives Tbl_IT.
    const int o = TableAliasOrdinal(Alias);
    if (o >= 0 && o <= 14)
        return QString::fromLatin1(names[o]);
    if (o >= 114 && o <= 135)
        return QString::fromLatin1(named[o - 114]);
    return QString();
}

QString FieldColumnName(int No)
{
    CheckFieldNo(No);
    return Cat().ColumnNames[No];
}

int FindFieldNo(const QString &Name)
{
    // Field numbers start at 1, which leaves 0 free to mean not found. Case is ignored.
    const int no = Cat().ByColumnName.value(Name.toCaseFolded(), 0);
    if (no == 0)
        throw ERepGenFieldError(QStringLiteral("Field Not Found: ") + Name);
    return no;
}

const RepDataField &FieldByName(const QString &Name) { return Cat().Fields[FindFieldNo(Name)]; }

// The numbers lie in three separate blocks: 1 to 20 give 65 to 84, 21 to 99 give 95 to 173, and
// 100 to 999 give 223 to 1122. Other input gives 0, which CheckFieldNo rejects.
int UDIDFieldNo(int Number)
{
    if (Number >= 1 && Number <= 20)
        return Number + 64;
    if (Number >= 21 && Number <= 99)
        return Number + 74;
    if (Number >= 100 && Number <= 999)
        return Number + 123;
    return 0;
}

// Returns the aliases still to be joined, parents before children, without those in Joined.
// Parents are added even if Needed does not name them.
QList<TableAlias> JoinClosure(const TableAliasSet &Needed, const TableAliasSet &Joined)
{
    QList<TableAlias> order;
    TableAliasSet done = Joined;
    // The root counts as present, which ends the climb below. Each parent chain has to reach it or
    // a joined alias, or the loop would not stop.
    done.set(TableAliasOrdinal(TableAlias::Tbl_I));
    for (int o = 1; o < TableAliasCount; ++o) {
        if (!Needed.test(o) || done.test(o))
            continue;
        // The chain up to the first alias already present, then joined from that end.
        QList<TableAlias> chain;
        for (int a = o; !done.test(a); a = TableAliasOrdinal(Cat().Joins[a].T))
            chain.prepend(static_cast<TableAlias>(a));
        for (TableAlias a : chain) {
            // Marked at once, so a later alias with the same parent does not add it twice: after
            // U7 has brought in Tbl_B, U8 adds only itself.
            done.set(TableAliasOrdinal(a));
            order.append(a);
        }
    }
    return order;
}

} // namespace RepGenFields
