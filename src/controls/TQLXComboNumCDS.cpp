/*
 * Fills a combo from the rows of a client dataset, with field 0 as the number and field 1 as the
 * text. Items follow row order, and m_numbers holds the same numbers by position. Changes in the
 * dataset trigger Reload, which rebuilds the items and selects the old number again. Reading or
 * finding a value moves the dataset's current record, so callers should not count on its position
 * staying put.
 */
#include "controls/TQLXComboNumCDS.h"

#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

TQLXComboNumCDS::TQLXComboNumCDS(QWidget* Parent)
    : TBaseQLXCombo(Parent)
{
}

void TQLXComboNumCDS::SetDataset(TClientDataSet* Dataset)
{
    // The old link goes first, so the previous dataset can no longer trigger a reload here.
    m_changeLink.reset();
    m_dataset = Dataset;
    m_kept = -1;
    if (m_dataset)
        m_changeLink = m_dataset->ListenToChanges([this] { Reload(); });
    LoadItems();
}

QString TQLXComboNumCDS::ItemDescription() const
{
    return ItemTitle.isEmpty() ? objectName() : ItemTitle;
}

QString TQLXComboNumCDS::FormatText(int Row) const
{
    // Moves the dataset to the row, and LoadItems relies on that when it reads field 0 right
    // afterwards.
    m_dataset->SetRecNo(Row);
    return m_dataset->Fields(1)->AsString();
}

void TQLXComboNumCDS::LoadItems()
{
    const QSignalBlocker Block(this);
    clear();
    m_numbers.clear();
    if (!m_dataset || !m_dataset->Active())
        return;
    if (AllowBlank())
        addItem(QString());
    // Filling the list walks through all rows, so the current record is noted here and restored at
    // the end.
    const int Keep = m_dataset->RecNo();
    for (int R = 1; R <= m_dataset->RecordCount(); ++R) {
        addItem(FormatText(R));
        m_numbers << m_dataset->Fields(0)->AsLargeInt();
    }
    if (Keep > 0)
        m_dataset->SetRecNo(Keep);
    setCurrentIndex(-1);
}

qint64 TQLXComboNumCDS::ChosenNumber() const
{
    // Uses m_numbers and not the dataset, whose rows may already have changed or closed by the
    // time Reload asks.
    const int Line = currentIndex() - (AllowBlank() ? 1 : 0);
    return Line >= 0 && Line < m_numbers.size() ? m_numbers.at(Line) : m_kept;
}

void TQLXComboNumCDS::Reload()
{
    // If 42 is chosen and the dataset closes, the list empties and m_kept takes 42; a later reload
    // with the row present finds it through ChosenNumber and selects it. If the dataset is open
    // without that row, the choice is dropped.
    const qint64 Keep = ChosenNumber();
    LoadItems();
    m_kept = -1;
    if (Keep == -1)
        return;
    if (const int Line = int(m_numbers.indexOf(Keep)); Line >= 0)
        setCurrentIndex(ItemIndexOfLine(Line));
    else if (!m_dataset || !m_dataset->Active())
        m_kept = Keep; // chosen again when the dataset opens with the row
}

void TQLXComboNumCDS::showPopup()
{
    Reload();
    QComboBox::showPopup();
}

// Returns the 1-based row and leaves the dataset on it; 0 means not found.
int TQLXComboNumCDS::FindRecord(qint64 V) const
{
    for (int R = 1; R <= m_dataset->RecordCount(); ++R) {
        m_dataset->SetRecNo(R);
        if (m_dataset->Fields(0)->AsLargeInt() == V)
            return R;
    }
    return 0;
}

void TQLXComboNumCDS::SetValue(qint64 V)
{
    if (count() == 0)
        LoadItems();
    setCurrentIndex(-1);
    m_kept = -1;
    if (!m_dataset || !m_dataset->Active())
        return;
    if (V == -1) {
        if (!AllowBlank() && count() > 0)
            setCurrentIndex(0);
        return;
    }
    const int R = FindRecord(V);
    // An unknown number raises an error after the old selection has been cleared.
    if (R == 0)
        throw Exception(QStringLiteral("Invalid %1 Specified: %2").arg(ItemDescription()).arg(V));
    // Row 3 is item 3 when a blank item comes first, otherwise item 2.
    setCurrentIndex(AllowBlank() ? R : R - 1);
}

qint64 TQLXComboNumCDS::Value()
{
    if (!m_dataset || !m_dataset->Active())
        return -1;
    const int Index = currentIndex();
    // The blank item sits at index 0, so it falls through to -1 at the end.
    if (Index >= (AllowBlank() ? 1 : 0)) {
        m_dataset->SetRecNo(AllowBlank() ? Index : Index + 1);
        return m_dataset->Fields(0)->AsLargeInt();
    }
    if (Index < 0 && !currentText().isEmpty()) {
        const QString Invalid =
            Misc::FormatTabArgs(QStringLiteral("Invalid %1. Please Select From List."), ItemDescription());
        bool Ok = false;
        const qint64 Typed = currentText().trimmed().toLongLong(&Ok);
        // Text that is no number is refused before any search; a number without a row also puts
        // the focus back on the combo.
        if (!Ok)
            throw Exception(Invalid);
        const int R = FindRecord(Typed);
        if (R == 0) {
            setFocus(Qt::OtherFocusReason);
            throw Exception(Invalid);
        }
        setCurrentIndex(AllowBlank() ? R : R - 1);
        return Typed;
    }
    return -1;
}

void TQLXComboNumCDS::GetControlValue(QString& TxtValue, qint64& NumValue)
{
    TxtValue.clear();
    NumValue = Value();
}

void TQLXComboNumCDS::SetControlValue(const QString& /*TxtValue*/, qint64 NumValue)
{
    SetValue(NumValue);
}

void TQLXComboNumCDS::SetParamValue(TParam& P)
{
    const qint64 V = Value();
    // With no number chosen, P keeps what it had.
    if (V != -1)
        P.SetAsLargeInt(V);
}
