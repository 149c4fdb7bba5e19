/*
 * Adds a table link to the text item: the link is written to and read from the property text,
 * passed through the setup dialog, and makes the item count as clickable; other properties fall
 * through to TSDText.
 */
#include "reporting/layout/TSDTextExt.h"

#include "reporting/layout/ItemPropertyText.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/dialogs/TfmTextDesigner.h"

TSDTextExt::TSDTextExt(ILayoutSection *section, QWidget *parent)
    : TSDText(section, parent)
{
}

bool TSDTextExt::IsClickable() const
{
    return !m_linkToTable.isEmpty() || EnableOnClick();
}

void TSDTextExt::WriteLinesBeforePosition(QStringList &)
{
    // The extended kind writes its Tag after the link.
}

void TSDTextExt::WriteLinesBeforeIndexNo(QStringList &lines)
{
    ItemPropertyText::AddValue(lines, QStringLiteral("LinkToTable"), PropertyValueText::QuoteText(m_linkToTable));
    ItemPropertyText::AddValue(lines, QStringLiteral("Tag"), Tag());
}

void TSDTextExt::WriteFormExtraLines(QStringList &lines)
{
    ItemPropertyText::AddValue(lines, QStringLiteral("LinkToTable"), PropertyValueText::QuoteText(m_linkToTable));
}

bool TSDTextExt::ReadProperty(const QString &name, const QString &value, TItemPropertyReader &reader)
{
    // The comparison is case sensitive, so the caller has to pass the name in upper case.
    if (name == QLatin1String("LINKTOTABLE")) {
        m_linkToTable = PropertyValueText::UnquoteText(value);
        return true;
    }
    return TSDText::ReadProperty(name, value, reader);
}

void TSDTextExt::FillDialog(TfmTextDesigner &dialog)
{
    TSDText::FillDialog(dialog);
    dialog.SetLinkToTable(m_linkToTable);
    // Set after the base has filled the dialog, so this value stands: a linked item shows as
    // clickable even when its own flag is off.
    dialog.SetEnableOnClick(EnableOnClick() || !m_linkToTable.isEmpty());
}

void TSDTextExt::ReadDialog(TfmTextDesigner &dialog)
{
    TSDText::ReadDialog(dialog);
    m_linkToTable = dialog.LinkToTable();
}
