#pragma once
// The checks and the stored form of one communication row, without widgets: what the
// communications frame runs before Add and Update and what it writes into the row.

#include <QtCore/QString>

class TClientDataSet;

namespace ProfileCommRules
{
// CommType_LinkNo of the four kinds the frame offers.
enum TCommType { ctNone = 0, ctFax = 1, ctPhone = 2, ctEmail = 3, ctWeb = 4 };

// Raises "Invalid Email Format." unless the value is exactly two non-empty parts around one "@".
void CheckEmailFormat(const QString &Value);

// The checks in order: no type "Please Choose A Communication Type.", an empty value
// "Communication Value Is Missing.", then the value of its type (e-mail format, or the
// phone normaliser's own errors for fax and phone). Raises the first failure.
void CheckCommValue(int CommType, const QString &Value, const QString &CountryCode, const QString &AreaCode);

// What a row stores for a typed value and description.
struct TStoredComm
{
    QString Value;
    QString Description;
};
// Fax and phone are normalised; the remainder (extension or trailing text) goes after the
// description, or becomes the description when that is empty. A number the normaliser
// refuses (accepted by the user as typed) is stored as typed. Other types are kept as typed.
TStoredComm StoredComm(int CommType, const QString &Value, const QString &Description, const QString &CountryCode,
                       const QString &AreaCode);

// Whether no other row (another CommNo) of CommType exists; at profile level traveler
// copies are not counted. Leaves the cursor where it was.
bool FirstOfType(TClientDataSet &CommCDS, qint64 CommNo, int CommType, bool EditPassenger);
} // namespace ProfileCommRules
