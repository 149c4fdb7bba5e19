#pragma once

#include <QtCore/QString>

// One reportable field of the user-defined report catalogue. Everything a
// report column needs beyond its number comes from here.
struct RepDataField
{
    // Kinds (FTyp).
    static constexpr quint8 ftText = 1;
    static constexpr quint8 ftInteger = 2;
    static constexpr quint8 ftMoney = 3;      // 64-bit cents
    static constexpr quint8 ftDate = 4;       // date or date-time
    static constexpr quint8 ftRate = 5;
    static constexpr quint8 ftEncrypted = 7;  // stored cipher text of a card number

    QString Desc;          // default heading; may hold "%Name%" placeholders
    qint32 Size = 0;       // display width; the length of a text result column
    qint32 KeySize = 0;    // kept with the entry, read by nothing
    qint32 Tag = 0;        // the number that stands for the entry in pick lists
    quint8 FTyp = 0;
    qint32 AltKeyField = 0; // selected with this one and grouped with it, or the encrypted companion
    QString Name;          // explicit result column name, usually empty
    qint32 SortField = 0;  // hidden field whose value orders this one
    bool Hidden = false;   // selected only to support another field
};
