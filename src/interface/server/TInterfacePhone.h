#pragma once

#include <QString>

// The one written form of a telephone number that vendor profiles store,
// "+C (AAA) EEE-LLLL ext", made from a number as a reservation record
// carries it, so that the vendor search can compare the two as texts.
class TInterfacePhone
{
public:
    // Raises "Area Code Not Specified" for a local number without area code
    // and "Invalid Phone Format" for a text of no known layout. In country
    // version 4 the text comes back unchanged.
    static QString Normalize(const QString &Phone, int CountryVersionNo);
};
