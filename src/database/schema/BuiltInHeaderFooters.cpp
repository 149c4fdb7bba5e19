/*
 * Builds the text of the built-in report, invoice and statement layouts. Each public function
 * starts from the agency title lines, adds its own items by position, and passes the list to
 * Layout(), which writes one text object per item and encodes the result. PageFooter() gives all
 * three the same footer, and their other two sections stay empty. FillEmptyBuiltInLayouts skips
 * rows with any section set, so an edit here does not alter rows already filled.
 */
#include "database/schema/BuiltInHeaderFooters.h"

#include "foundation/text/AnsiCodec.h"

#include <QStringList>

namespace
{
// The values are written to the layout as they are, so renumbering them changes the output.
enum class TAlign { Left = 0, Right = 1, Center = 2 };

// One text item; positions and sizes in inches from the section's top left.
struct TTextItem
{
    // The item lists below fill these fields by position, so a field inserted or moved here shifts
    // the values in each of them.
    QStringList Lines;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    int Size = 9;
    bool Bold = false;
    TAlign Align = TAlign::Left;
};

// Doubles inner quotes so that they don't end the string: O'Hare becomes 'O''Hare'.
QString Quoted(QString s)
{
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Number(double v)
{
    // Fifteen digits hide binary rounding: 0.56 gives 0.56, where seventeen would give
    // 0.56000000000000005. QString::number uses the C locale, so the decimal sign is a point on
    // any system.
    return QString::number(v, 'g', 15);
}

QString Bool(bool b)
{
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The items as the designer writes them in its text format, each block followed by the
// empty line its reader expects; the page alignment follows the justification, so the
// layout fits letter and A4 alike.
QByteArray Layout(const QList<TTextItem> &Items)
{
    if (Items.isEmpty())
        return {};
    QStringList l;
    int index = 0;
    for (const TTextItem &i : Items) {
        // Separates this block from the one before; the first item has none.
        if (!l.isEmpty())
            l << QString();
        l << QStringLiteral("object : TSDText") << QStringLiteral("  Text = {");
        for (const QString &line : i.Lines)
            l << QStringLiteral("    ") + Quoted(line);
        l << QStringLiteral("        }");
        // Alignment takes the enum value, but PageAlign numbers the sides differently: left 1,
        // center 2, right 3. A right-aligned item thus gets Alignment 1 and PageAlign 3. IndexNo
        // counts the items from 0 in list order.
        l << QStringLiteral("  Tag = 0") << QStringLiteral("  LeftInch = ") + Number(i.Left)
          << QStringLiteral("  TopInch = ") + Number(i.Top) << QStringLiteral("  WidthInch = ") + Number(i.Width)
          << QStringLiteral("  HeightInch = ") + Number(i.Height) << QStringLiteral("  Font.Name = 'Arial'")
          << QStringLiteral("  Font.Size = ") + QString::number(i.Size) << QStringLiteral("  Font.Color = 0")
          << QStringLiteral("  Font.Bold = ") + Bool(i.Bold) << QStringLiteral("  Font.Underline = FALSE")
          << QStringLiteral("  Font.Italic = FALSE") << QStringLiteral("  Font.Strikeout = FALSE")
          << QStringLiteral("  Alignment = ") + QString::number(int(i.Align))
          << QStringLiteral("  PageAlign = ") +
                 QString::number(i.Align == TAlign::Center ? 2 : i.Align == TAlign::Right ? 3 : 1)
          << QStringLiteral("  WordWrap = FALSE") << QStringLiteral("  RemoveBlanks = TRUE")
          << QStringLiteral("  StretchFont = FALSE") << QStringLiteral("  EnableOnClick = FALSE")
          << QStringLiteral("  IndexNo = ") + QString::number(index++) << QStringLiteral("end");
    }
    // The join puts line breaks only between entries, so this empty last entry is what gives the
    // final "end" its line break.
    l << QString();
    return AnsiCodec::ToAnsi(l.join(QStringLiteral("\r\n")));
}

// Wraps a field name in guillemets, which set it apart from literal text such as "Printed ". The
// escapes keep the marks independent of the source file's encoding.
QString Field(const char *Name)
{
    return QStringLiteral("\u00AB") + QString::fromLatin1(Name) + QStringLiteral("\u00BB");
}

// The agency's five title lines, the first in bold; blank lines close up.
QList<TTextItem> AgencyLines()
{
    // The second item starts where the first ends, at 0.22, and reaches 0.22 + 0.56 = 0.78. Items
    // the callers add must start below that; the nearest one is at 0.8.
    return {{{Field("Agency Title 1")}, 0, 0, 7.5, 0.22, 12, true, TAlign::Center},
            {{Field("Agency Title 2"), Field("Agency Title 3"), Field("Agency Title 4"), Field("Agency Title 5")},
             0, 0.22, 7.5, 0.56, 8, false, TAlign::Center}};
}

// Who the document is for: name and address as the envelope shows them.
TTextItem AddressBlock(double Top)
{
    // Seven lines share 1.05 inches, 0.15 each, so another line needs more height. City, state and
    // zip form one line.
    return {{Field("Profile Name"), Field("Profile Contact"), Field("Profile Address 1"), Field("Profile Address 2"),
             Field("Profile Suite/Apt"),
             Field("Profile City") + QLatin1Char(' ') + Field("Profile State") + QStringLiteral("  ") +
                 Field("Profile Zip"),
             Field("Profile Country")},
            0, Top, 4.0, 1.05, 10, false, TAlign::Left};
}

QByteArray PageFooter()
{
    // Both items sit at the same height, one at each side of the page.
    return Layout({{{QStringLiteral("Printed ") + Field("Date") + QLatin1Char(' ') + Field("Time")},
                    0, 0.05, 3.0, 0.18, 8, false, TAlign::Left},
                   {{Field("Page #")}, 0, 0.05, 1.5, 0.18, 8, false, TAlign::Right}});
}
} // namespace

BuiltInHeaderFooters::TLayouts BuiltInHeaderFooters::Report()
{
    QList<TTextItem> header = AgencyLines();
    // The title fills 0.8 to 1.04 and the subtitle block follows directly, down to 1.36.
    header << TTextItem{{Field("Report Title")}, 0, 0.8, 7.5, 0.24, 12, true, TAlign::Center}
           << TTextItem{{Field("Report Subtitle"), Field("From Date") + QStringLiteral("   ") + Field("To Date")},
                        0, 1.04, 7.5, 0.32, 9, false, TAlign::Center};
    return {Layout(header), PageFooter(), {}, {}};
}

BuiltInHeaderFooters::TLayouts BuiltInHeaderFooters::Invoice()
{
    QList<TTextItem> header = AgencyLines();
    // Left is 0 although these items belong on the right: the page alignment places them. They end
    // at 1.15 + 0.34 = 1.49, beside the address block, which runs from 0.85 to 1.9.
    header << TTextItem{{QStringLiteral("Invoice ") + Field("Invoice Number")}, 0, 0.85, 3.0, 0.3, 14, true,
                        TAlign::Right}
           << TTextItem{{Field("Invoice Type"), QStringLiteral("Date: ") + Field("Issue Date")},
                        0, 1.15, 3.0, 0.34, 9, false, TAlign::Right}
           << AddressBlock(0.85);
    return {Layout(header), PageFooter(), {}, {}};
}

BuiltInHeaderFooters::TLayouts BuiltInHeaderFooters::Statement()
{
    QList<TTextItem> header = AgencyLines();
    // The right-hand items are 3.5 wide and the address block 4.0, together the 7.5 of the title
    // lines, so widening either makes them overlap at that width.
    header << TTextItem{{Field("Report Title")}, 0, 0.85, 3.5, 0.28, 13, true, TAlign::Right}
           << TTextItem{{Field("From Date"), Field("To Date")}, 0, 1.13, 3.5, 0.34, 9, false, TAlign::Right}
           << AddressBlock(0.85);
    return {Layout(header), PageFooter(), {}, {}};
}
