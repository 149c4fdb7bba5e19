/*
 * Turns tab-separated lookup lines into combo items and translates between the selected item and
 * the number in field 1. A derived constructor calls SetLists, which applies the user's allowed
 * numbers and loads the items. LoadItems filters the lines into m_itemList, and the other methods
 * find their line there through the current index. Reloading drops the selection, so callers that
 * want to keep it read the number first and set it again afterwards.
 */
#include "controls/TQLXComboNum.h"

#include "foundation/text/Misc.h"
#include "foundation/text/ParseStr.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"

#include <QtCore/QSet>

TQLXComboNum::TQLXComboNum(QWidget* Parent)
    : TBaseQLXCombo(Parent)
{
}

QString TQLXComboNum::Field(const QString& Line, int I)
{
    Misc::ParseStr P;
    P.Parse(Line, QStringLiteral("\t"));
    return P.Field(I);
}

QString TQLXComboNum::FormatText(int I) const
{
    return Field(m_itemList.at(I), 1);
}

// Both pointers are kept, so the lists must outlive the combo. The call belongs in the derived
// constructor's body: LoadItems uses the virtual IsItemActive and FormatText, and from this
// class's constructor the overrides would not be reached.
void TQLXComboNum::SetLists(const QStringList* DefaultList, const QString* AllowedList)
{
    m_defaultList = DefaultList;
    m_allowedList = AllowedList;
    if (AllowedList)
        SetIncludeList(*AllowedList);
    // A new combo shows its entries (and its first one without a blank item) at once.
    LoadItems();
}

void TQLXComboNum::SetIncludeList(const QString& List)
{
    if (List == QLatin1String("*"))
        return;
    if (List.isEmpty())
        throw Exception(QStringLiteral("No permissions for ") + ItemTitle);
    m_includeList = List;
    m_allowBlank = false;
}

void TQLXComboNum::LoadItems()
{
    m_loaded = true;
    m_itemList.clear();
    QSet<qint64> Include;
    for (const QString& S : m_includeList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        Include.insert(S.trimmed().toLongLong());
    if (m_defaultList) {
        for (const QString& Line : *m_defaultList) {
            if (!m_showInactive && !IsItemActive(Line))
                continue;
            if (Include.isEmpty() || Include.contains(Field(Line, 1).trimmed().toLongLong()))
                m_itemList << Line;
        }
    }
    // Keeps listeners from seeing the passing index changes while the items are rebuilt.
    const QSignalBlocker Block(this);
    clear();
    if (AllowBlank())
        addItem(QString());
    for (int I = 0; I < m_itemList.size(); ++I)
        addItem(FormatText(I));
    setCurrentIndex(!AllowBlank() && count() > 0 ? 0 : -1);
}

void TQLXComboNum::Clear()
{
    if (m_allowedList) {
        // "*" leaves the include list as it is, so the old one has to be emptied first or its
        // limits would stay.
        m_includeList.clear();
        SetIncludeList(*m_allowedList);
    }
    TBaseQLXCombo::Clear();
}

void TQLXComboNum::SetNumber(qint64 Value)
{
    if (!m_loaded)
        LoadItems();
    // Clearing first means an unknown number does not leave the previous entry selected.
    setCurrentIndex(-1);
    if (Value != -1) {
        for (int I = 0; I < m_itemList.size(); ++I) {
            if (Field(m_itemList.at(I), 1).trimmed().toLongLong() == Value) {
                setCurrentIndex(ItemIndexOfLine(I));
                break;
            }
        }
    }
    if (currentIndex() < 0 && !AllowBlank() && count() > 0)
        setCurrentIndex(0);
}

qint64 TQLXComboNum::GetNumber()
{
    const int Line = LineOfItemIndex(currentIndex());
    if (Line >= 0)
        return Field(m_itemList.at(Line), 1).trimmed().toLongLong();
    // Text without a selected item was typed in. A listed number becomes the selection, which is
    // why this getter is not const.
    if (currentIndex() < 0 && !currentText().isEmpty()) {
        const QString Invalid = Misc::FormatTabArgs(QStringLiteral("Invalid %1. Please Select From List."), ItemTitle);
        bool Ok = false;
        const qint64 Typed = currentText().trimmed().toLongLong(&Ok);
        if (!Ok)
            throw Exception(Invalid);
        for (int I = 0; I < m_itemList.size(); ++I) {
            if (Field(m_itemList.at(I), 1).trimmed().toLongLong() == Typed) {
                setCurrentIndex(ItemIndexOfLine(I));
                return Typed;
            }
        }
        setFocus(Qt::OtherFocusReason);
        throw Exception(Invalid);
    }
    return -1;
}

QString TQLXComboNum::SelectedField(int I) const
{
    const int Line = LineOfItemIndex(currentIndex());
    return Line >= 0 ? Field(m_itemList.at(Line), I) : QString();
}

bool TQLXComboNum::IsActive() const
{
    const int Line = LineOfItemIndex(currentIndex());
    // No line counts as active, so an empty combo is not reported as inactive.
    return Line < 0 || IsItemActive(m_itemList.at(Line));
}

void TQLXComboNum::SetShowInactive(bool Show)
{
    if (Show == m_showInactive)
        return;
    // Read under the old filter, while the entry is still listed. If hiding inactive entries
    // removes it, SetNumber ends on no entry, or on the first when blank is not allowed.
    const qint64 N = GetNumber();
    m_showInactive = Show;
    Clear();
    SetNumber(N);
}

void TQLXComboNum::GetControlValue(QString& TxtValue, qint64& NumValue)
{
    TxtValue.clear();
    NumValue = GetNumber();
}

void TQLXComboNum::SetControlValue(const QString& /*TxtValue*/, qint64 NumValue)
{
    SetNumber(NumValue);
}

void TQLXComboNum::SetParamValue(TParam& P)
{
    const qint64 N = GetNumber();
    // With no number, P is left untouched.
    if (N != -1)
        P.SetAsLargeInt(N);
}

void TQLXComboNum::showPopup()
{
    // Reloading picks up changes in the lookup list but resets the selection, so the number is
    // carried across.
    const qint64 N = GetNumber();
    LoadItems();
    SetNumber(N);
    QComboBox::showPopup();
}
