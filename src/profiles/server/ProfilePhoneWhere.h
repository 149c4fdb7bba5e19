#pragma once

#include <QtCore/QString>

class TdmBaseDataSnap;

// Adds to Module's where list the match of a stored phone or fax number
// ("+<country> (<area>) <number>", upper-cased in Column) against the parts
// given in three request parameters, named by CountryCode, AreaCode and
// Phone. The compared text is built in SQL from the bound parts; a given
// country code anchors it at the start, otherwise it may stand anywhere.
// Adds nothing when no part is given; returns whether it added.
bool ProfilePhoneWhere(TdmBaseDataSnap &Module, const QString &Column, const QString &CountryCode,
                       const QString &AreaCode, const QString &Phone);
