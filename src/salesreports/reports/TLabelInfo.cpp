/*
 * Supplies the label stocks and converts their sizes. StockFor builds a pair of entries for a
 * country version, LabelArray holds the current pair for the whole program, and ResetLabelArray
 * overwrites that pair. InInches works on a copy, so the shared table keeps its own units.
 */
#include "salesreports/reports/TLabelInfo.h"

namespace
{
constexpr double MMPerInch = 25.4;

// Metric sets the unit text, the paper name and PrintUnits together so that they agree. The sizes
// are plain doubles, so a swapped pair compiles unnoticed: width goes before height, but top
// before left.
TLabelInfo Stock(const char *Name, bool Metric, double PageW, double PageH, double Top, double Left, int Across,
                 int Down, double LabelW, double LabelH, double PitchH, double PitchV, TLabelBrand Brand)
{
    TLabelInfo s;
    s.Name = QString::fromLatin1(Name);
    s.LabelUnit = Metric ? QStringLiteral("MM") : QStringLiteral("Inches");
    s.LabelType = QStringLiteral("Address");
    s.PageType = Metric ? QStringLiteral("A4") : QStringLiteral("Letter");
    s.PageWidth = PageW;
    s.PageHeight = PageH;
    s.TopMargin = Top;
    s.LeftMargin = Left;
    s.NumAcross = Across;
    s.NumDown = Down;
    s.LabelWidth = LabelW;
    s.LabelHeight = LabelH;
    s.HorizontalPitch = PitchH;
    s.VerticalPitch = PitchV;
    s.LabelBrand = Brand;
    s.PrintUnits = Metric ? TPrintUnits::unMM : TPrintUnits::unInch;
    return s;
}
} // namespace

TLabelInfo TLabelInfo::InInches() const
{
    if (PrintUnits != TPrintUnits::unMM)
        return *this;
    TLabelInfo s = *this;
    // The list holds pointers into the copy, so the division changes s itself: an A4 width of 210
    // becomes about 8.27.
    for (double *size : {&s.PageHeight, &s.PageWidth, &s.TopMargin, &s.LeftMargin, &s.LabelWidth, &s.LabelHeight,
                         &s.VerticalPitch, &s.HorizontalPitch})
        *size /= MMPerInch;
    s.PrintUnits = TPrintUnits::unInch;
    return s;
}

QString TLabelInfo::Caption() const
{
    return Name + u' ' + LabelType;
}

TLabelArray TLabelInfo::StockFor(int CountryVersionNo)
{
    // The pitch runs from one label's edge to the same edge of the next: 5160 has labels 2.625
    // wide at a pitch of 2.75, a gap of 0.125. Vertical pitch equals label height here, so rows
    // touch.
    if (CountryVersionNo == 4)
        return {Stock("7160", true, 210, 297, 15.9, 7.2, 3, 7, 63.5, 38.1, 66.0, 38.1, TLabelBrand::lbCustom),
                Stock("7163", true, 210, 297, 15.9, 4.7, 2, 7, 99.0, 38.1, 101.6, 38.1, TLabelBrand::lbCustom)};
    return {Stock("5160", false, 8.5, 11, 0.5, 0.25, 3, 10, 2.625, 1.0, 2.75, 1.0, TLabelBrand::lbAV5160),
            Stock("5161", false, 8.5, 11, 0.5, 0.25, 2, 10, 4.0, 1.0, 4.125, 1.0, TLabelBrand::lbAV5161)};
}

TLabelArray &TLabelInfo::LabelArray()
{
    // Built on the first call, with the stocks of version 1 until a reset replaces them.
    static TLabelArray table = StockFor(1);
    return table;
}

void TLabelInfo::ResetLabelArray(int CountryVersionNo)
{
    LabelArray() = StockFor(CountryVersionNo);
}
