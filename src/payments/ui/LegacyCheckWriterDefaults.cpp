/*
 * Converts the stored items of a check layout into text controls on the section designer. Each
 * item row supplies a place, a size and a kind number, and the kind becomes a merge field in the
 * control's text. The layout's prefix and suffix are read first, worked into the texts as fixed
 * characters, and removed from the layout row last.
 */
#include "payments/ui/LegacyCheckWriterDefaults.h"

#include "payments/client/TdmLocalNewCheckWriter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"

namespace
{
// Kind 1 is the amount in words, followed by the suffix; kind 2 the amount
// in figures, preceded by the prefix.
constexpr qint64 kAmountInWords = 1;
constexpr qint64 kAmountInFigures = 2;
// Both are inches, the scale AddText places controls in. An item 6.0 wide with a suffix shrinks to
// 5.1; the suffix starts 5.2 from the item's left edge and ends at 6.0, the old right edge.
constexpr double kSuffixWidth = 0.8;
constexpr double kSuffixGap = 0.1;

// Returns null when the designer gives back no TSDText.
TSDText *AddText(TSectionDesigner &Designer, double Left, double Top, double Width, double Height, const QString &Text)
{
    auto *item = dynamic_cast<TSDText *>(
        Designer.AddControl(TScaleType::stInches, TChildControl::ctText, Left, Top, Width, Height));
    if (!item)
        return nullptr;
    // The caption is what the report draws; the original text what merges.
    item->SetCaption(Text);
    item->SetOriginalText(Text);
    // The font is changed on a copy and set back, so its other attributes stay as the designer
    // made them.
    TItemFont font = item->ItemFont();
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    item->SetItemFont(font);
    return item;
}
} // namespace

void SetupLegacyCheckWriterDefaults(TdmLocalNewCheckWriter &DM, TSectionDesigner &SectionDesignerCheckWriter)
{
    TClientDataSet &layout = *DM.MainQueryDataset();
    TClientDataSet &items = DM.CWItemDataset();
    const QString prefix = layout.FieldByName(QStringLiteral("Prefix"))->AsString();
    const QString suffix = layout.FieldByName(QStringLiteral("Suffix"))->AsString();
    // Without an open item dataset no text is placed, but the prefix and suffix are still cleared
    // below.
    if (items.Active()) {
        for (items.First(); !items.Eof(); items.Next()) {
            const qint64 kind = items.FieldByName(QStringLiteral("CWItem_LinkNo"))->AsLargeInt();
            const double left = items.FieldByName(QStringLiteral("CWLeft"))->AsFloat();
            const double top = items.FieldByName(QStringLiteral("CWTop"))->AsFloat();
            const double height = items.FieldByName(QStringLiteral("CWHeight"))->AsFloat();
            const bool withSuffix = kind == kAmountInWords && !suffix.isEmpty();
            // The suffix takes room at the end of the amount in words.
            const double width = items.FieldByName(QStringLiteral("CWWidth"))->AsFloat() -
                                 (withSuffix ? kSuffixWidth + kSuffixGap : 0.0);
            // The prefix goes outside the field characters, so it stays as fixed text beside the
            // merged amount: with "$" the text is "$", the begin character, "[2]" and the end
            // character.
            QString text = SectionDesignerCheckWriter.FieldCharBegin() + QStringLiteral("[%1]").arg(kind) +
                           SectionDesignerCheckWriter.FieldCharEnd();
            if (kind == kAmountInFigures && !prefix.isEmpty())
                text = prefix + text;
            AddText(SectionDesignerCheckWriter, left, top, width, height, text);
            if (withSuffix)
                AddText(SectionDesignerCheckWriter, left + width + kSuffixGap, top, kSuffixWidth, height, suffix);
        }
    }
    // The texts now hold both values; left in the row, they would be added again if this ran on it
    // once more.
    layout.Edit();
    layout.FieldByName(QStringLiteral("Prefix"))->Clear();
    layout.FieldByName(QStringLiteral("Suffix"))->Clear();
}
