#pragma once

#include <vector>

// How the visible columns of one table share the printable width. A column is never
// narrowed below its floor (the width its widest word or identifier prints whole in);
// the room that is missing comes from the columns that have more than their floor, all
// narrowed by one factor, gaps with them; texts keep their values on one line as long as
// the word-wrapped columns can give the room. When even the floors do not fit, the
// table's font is made smaller, a point at a time, down to a size still easy to read.
class TColumnFit
{
public:
    static constexpr int kSmallestFontSize = 6;

    struct TColumn
    {
        double Desired = 0; // inches asked for, widened for the heading and the values
        double Floor = 0;   // inches its values need whole at FontSize; 0: none known
        // Inches its widest value needs on one line (at least Floor): a text column keeps
        // it while other columns can still give room, and wraps at its blanks only then.
        double Line = 0;
        double Padding = 0; // the gap after it, 0 for the table's last column
        bool Shrink = true; // false: it never gets narrower than Desired
        bool Stretch = false;
        int FontSize = 10;
    };
    struct TResult
    {
        std::vector<double> Widths;
        double PaddingFactor = 1;
        // Columns print at no more than this size; the largest FontSize when unchanged.
        int FontCap = 10;
    };

    // Room: the printable width left to the table. Without CanScale (plain text, or files
    // that keep tables as tables) a table whose floors do not fit runs past the room.
    static TResult Fit(const std::vector<TColumn> &Columns, double Room, bool CanScale);

private:
    // A gap keeps at least this part of its padding while floors are met.
    static constexpr double kLeastGap = 0.5;
};
