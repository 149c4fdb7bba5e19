#pragma once

#include <QString>

#include <array>

enum class TLabelBrand { lbAV5160, lbAV5161, lbCustom };
enum class TPrintUnits { unInch, unMM, unCM, unPoint, unUser };

struct TLabelInfo;
// The two label stocks the labels dialog offers, entry 1 and 2 at index 0 and 1.
using TLabelArray = std::array<TLabelInfo, 2>;

// One label stock: the sheet, where its first label sits and how the labels
// repeat across and down. Sizes are in PrintUnits.
struct TLabelInfo
{
    QString Name;      // stock number, "5160"
    QString LabelUnit; // "Inches" or "MM"
    QString LabelType; // "Address"
    QString PageType;  // "Letter" or "A4"
    double PageHeight = 0, PageWidth = 0;
    double TopMargin = 0, LeftMargin = 0;
    int NumAcross = 0, NumDown = 0;
    double LabelWidth = 0, LabelHeight = 0;
    double VerticalPitch = 0, HorizontalPitch = 0;
    TLabelBrand LabelBrand = TLabelBrand::lbCustom;
    TPrintUnits PrintUnits = TPrintUnits::unInch;

    int LabelsPerPage() const { return NumAcross * NumDown; }
    // The same stock with every size in inches (millimetres divided by 25.4).
    TLabelInfo InInches() const;
    // The list text of the labels dialog: "5160 Address".
    QString Caption() const;

    // Letter stock 5160 and 5161, or the A4 stock 7160 and 7163 in country version 4.
    static TLabelArray StockFor(int CountryVersionNo);
    // The program-wide table the lists dialog fills at every reset and a label run reads.
    static TLabelArray &LabelArray();
    static void ResetLabelArray(int CountryVersionNo);
};
