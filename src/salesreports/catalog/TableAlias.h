#pragma once

#include <QtCore/QtGlobal>

#include <bitset>

// The tables a user-defined report can reach, by the alias its select
// expressions use. The order is fixed: report definitions and the join table
// index by it. UDIDs 1 to 99 and 100 to 999 each have one alias, in two
// blocks around the named ones; UDIDTableAlias maps a UDID number onto them.
enum class TableAlias : qint16
{
    Tbl_I = 0,
    Tbl_B = 1,
    Tbl_PV = 2,
    Tbl_PC = 3,
    Tbl_SUB = 4,
    Tbl_T = 5,
    Tbl_PDC = 6,
    Tbl_PayC = 7,
    Tbl_PMC = 8,
    Tbl_PDV = 9,
    Tbl_PayV = 10,
    Tbl_PMV = 11,
    Tbl_FC = 12,
    Tbl_Br = 13,
    Tbl_TKT = 14,
    Tbl_U1 = 15,
    Tbl_U99 = 113,
    Tbl_AI = 114,
    Tbl_AO = 115,
    Tbl_AIP = 116,
    Tbl_AOP = 117,
    Tbl_CP = 118,
    Tbl_PP = 119,
    Tbl_CN = 120,
    Tbl_S = 121,
    Tbl_CA = 122,
    Tbl_CityN = 123,
    Tbl_VA = 124,
    Tbl_Host = 125,
    Tbl_Home = 126,
    Tbl_IntlInd = 127,
    Tbl_IPayS = 128,
    Tbl_CPayS = 129,
    Tbl_VPayS = 130,
    Tbl_AB = 131,
    Tbl_ABP = 132,
    Tbl_AT = 133,
    Tbl_ATP = 134,
    Tbl_IT = 135,
    Tbl_U100 = 136,
    Tbl_U999 = 1035,
};

constexpr int TableAliasCount = 1036;

// One flag per alias, indexed by the ordinal.
using TableAliasSet = std::bitset<TableAliasCount>;

constexpr int TableAliasOrdinal(TableAlias Alias) { return static_cast<int>(Alias); }

// The alias of UDID Number (1 to 999); the caller checks the range.
constexpr TableAlias UDIDTableAlias(int Number)
{
    return static_cast<TableAlias>(Number < 100 ? Number + 14 : Number + 36);
}

// The UDID number of a UDID alias, else 0.
constexpr int TableAliasUDIDNo(TableAlias Alias)
{
    const int o = TableAliasOrdinal(Alias);
    if (o >= TableAliasOrdinal(TableAlias::Tbl_U1) && o <= TableAliasOrdinal(TableAlias::Tbl_U99))
        return o - 14;
    if (o >= TableAliasOrdinal(TableAlias::Tbl_U100) && o <= TableAliasOrdinal(TableAlias::Tbl_U999))
        return o - 36;
    return 0;
}
