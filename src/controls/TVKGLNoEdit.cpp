/*
 * Looks up G/L accounts by number or by name and keeps the chosen number and name. PrepareQuery
 * turns the typed text or a given number into query parameters and decides the sort order, which
 * RunQuery then applies. SetGLNo runs the whole cycle for a known number, while ResolveText starts
 * from the text and opens the list, whose choice arrives in SelectCurrentRecord. The query's first
 * two fields must be the number and the name, because they are read by position.
 */
#include "controls/TVKGLNoEdit.h"

#include "controls/TLookupEditDefaults.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

namespace {

constexpr int MaxGLName = 255;

using TDefaults = TLookupEditDefaults<TVKGLNoEdit>;

constexpr qint32 OpenMax = 99999999;
// Read by the constructor only, so a later SetDefaultRange leaves existing edits as they are.
qint32 g_defaultMin = 0;
qint32 g_defaultMax = OpenMax;

bool AllDigits(const QString& S)
{
    for (QChar C : S)
        if (!C.isDigit())
            return false;
    return !S.isEmpty();
}

} // namespace

TVKGLNoEdit::TVKGLNoEdit(QWidget* Parent)
    : TVKComboEdit(Parent)
{
    QueryAll = true;
    GLMin = g_defaultMin;
    GLMax = g_defaultMax;
    TDefaults::Join(this);
}

TVKGLNoEdit::~TVKGLNoEdit()
{
    TDefaults::Leave(this);
}

TDMLocalBaseQuery* TVKGLNoEdit::DefaultDSProvider()
{
    return TDefaults::Provider();
}

void TVKGLNoEdit::SetDefaultDSProvider(TDMLocalBaseQuery* Provider)
{
    TDefaults::SetProvider(Provider);
}

void TVKGLNoEdit::SetDefaultRange(qint32 Min, qint32 Max)
{
    // The minimum is dropped along with the maximum: a call with 1000 and 0 gives 0 to 99999999.
    const bool None = Max <= 0;
    g_defaultMin = None ? 0 : Min;
    g_defaultMax = None ? OpenMax : Max;
}

void TVKGLNoEdit::PrepareQuery(qint64 RecNo)
{
    TVKComboEdit::PrepareQuery(RecNo);
    // RunQuery sorts by this flag, so a name search must not leave it set for the next run.
    SortByName = false;
    if (RecNo != 0) {
        SetParam(QStringLiteral("RecNo"), RecNo);
    } else {
        SetParam(QStringLiteral("GLMin"), GLMin);
        SetParam(QStringLiteral("GLMax"), GLMax);
        const QString T = text().trimmed();
        if (!T.isEmpty()) {
            // "1200 Cash" counts as a number search for "1200", so text showing both number and
            // name can be searched again. With a blank in it, text must start with 1 to 9 to
            // count; "0500" alone still does, being all digits.
            const bool NumberSearch = AllDigits(T)
                || (T.at(0) >= QLatin1Char('1') && T.at(0) <= QLatin1Char('9') && T.contains(QLatin1Char(' ')));
            if (NumberSearch) {
                const QString No = T.section(QLatin1Char(' '), 0, 0);
                bool Ok = false;
                const qint64 N = No.toLongLong(&Ok);
                // Only the upper limit is tested, since the digits are just the start of a number:
                // with GLMin at 1000, "12" may still lead to 1200.
                if (!Ok || N > GLMax)
                    throw Exception(QStringLiteral("Invalid G/L Number: Must Be In Range 1 To %1").arg(GLMax));
                SetParam(QStringLiteral("GLNoStartingWith"), No);
            } else {
                SetParam(QStringLiteral("GLNameStartingWith"), T.toUpper());
                SortByName = true;
            }
        }
    }
    // With both flags set, or neither, GLType stays cleared. This and ActiveOnly apply to a lookup
    // by number as well.
    if (GLTypes == glDetail)
        SetParam(QStringLiteral("GLType"), QStringLiteral("D"));
    else if (GLTypes == glSummary)
        SetParam(QStringLiteral("GLType"), QStringLiteral("S"));
    if (GLActiveOnly)
        SetParam(QStringLiteral("ActiveOnly"), 1);
}

bool TVKGLNoEdit::RunQuery()
{
    if (!TVKComboEdit::RunQuery())
        return false;
    TClientDataSet* D = GetDataset();
    D->SetIndexFieldNames(D->Fields(SortByName ? 1 : 0)->FieldName());
    // Puts the cursor on the first row of the new order.
    D->First();
    return true;
}

void TVKGLNoEdit::GetListItemText(QString& Text)
{
    TClientDataSet* D = GetDataset();
    Text = D->Fields(0)->AsString() + QStringLiteral("  ") + D->Fields(1)->AsString();
}

void TVKGLNoEdit::SelectCurrentRecord(const QString& Text)
{
    TClientDataSet* D = GetDataset();
    SetDisplayText(GLDisplay == glno_only ? D->Fields(0)->AsString() : Text);
    m_val = D->Fields(0)->AsLargeInt();
    m_glName = D->Fields(1)->AsString();
    HideButton();
    SetValueChanged(true);
}

void TVKGLNoEdit::SetGLNo(qint64 No)
{
    if (No == 0) {
        setText(QString());
        m_val = 0;
        m_glName.clear();
        m_invalid = false;
        SetUnderline(false);
        return;
    }
    if (No < GLMin || No > GLMax) {
        // Marks the edit unresolved before raising; m_val still holds the earlier number.
        m_invalid = true;
        ShowButton();
        throw Exception(QStringLiteral("Invalid G/L Number: Must Be In Range %1 To %2").arg(GLMin).arg(GLMax));
    }
    try {
        PrepareQuery(No);
        if (!RunQuery())
            throw Exception(QStringLiteral("Invalid G/L Number"));
        TClientDataSet* D = GetDataset();
        m_invalid = false;
        const QString Number = D->Fields(0)->AsString();
        SetDisplayText(GLDisplay == glno_only ? Number : Number + QStringLiteral("  ") + D->Fields(1)->AsString());
        m_val = D->Fields(0)->AsLargeInt();
        m_glName = D->Fields(1)->AsString();
        HideButton();
        SetValueChanged(true);
    } catch (...) {
        // The query is closed on failure too, before the caller sees the error.
        CloseQuery();
        throw;
    }
    CloseQuery();
}

void TVKGLNoEdit::SetGLNoAndName(const QString& Text)
{
    // "1200<TAB>Cash" gives number 1200 and name "Cash". Further tabs stay in the name, and a
    // number part that can't be read gives 0.
    const QString No = Text.section(QLatin1Char('\t'), 0, 0);
    const QString Name = Text.section(QLatin1Char('\t'), 1).left(MaxGLName);
    m_invalid = false;
    SetDisplayText(No + QLatin1Char(' ') + Name);
    m_val = No.trimmed().toLongLong();
    m_glName = Name;
    HideButton();
}

void TVKGLNoEdit::SetControlValue(const QString& /*TxtValue*/, qint64 NumValue)
{
    SetGLNo(NumValue);
}

void TVKGLNoEdit::ResolveText()
{
    PrepareQuery(0);
    // With a list open the value waits for the user's choice; only an empty result clears it and
    // raises.
    if (ShowDropDownList())
        return;
    m_val = 0;
    throw Exception(QStringLiteral("No Matching G/L Accounts Found"));
}

void TVKGLNoEdit::TextEdited()
{
    // Read before the base class handles the edit, so the test below sees the number held until
    // then. Emptying an edit that had no number is reported here.
    const bool Had = m_val != 0;
    TVKComboEdit::TextEdited();
    if (text().isEmpty() && !Had)
        SetValueChanged(true);
}
