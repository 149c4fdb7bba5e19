#include "reporting/reports/TColumnFit.h"

#include <algorithm>
#include <utility>

namespace
{
// How much of a column the fit keeps: none, its widest word, its widest value.
enum class TKeep { Nothing, Words, Lines };

double ScaledFloor(const TColumnFit::TColumn &c, int Cap, TKeep Keep)
{
    const double floor = Keep == TKeep::Lines ? std::max(c.Floor, c.Line) : Keep == TKeep::Words ? c.Floor : 0.0;
    // Text widths go with the point size; the small extra covers the rounding of glyphs.
    if (c.FontSize <= Cap || c.FontSize <= 0)
        return floor;
    return floor * double(Cap) / double(c.FontSize) * 1.01;
}

// A column that does not shrink keeps its floor in any case.
double Width(const TColumnFit::TColumn &c, int Cap, double Factor, TKeep Keep)
{
    if (!c.Shrink)
        return std::max(c.Desired, ScaledFloor(c, Cap, Keep == TKeep::Lines ? Keep : TKeep::Words));
    return std::max(ScaledFloor(c, Cap, Keep), c.Desired * Factor);
}
} // namespace

TColumnFit::TResult TColumnFit::Fit(const std::vector<TColumn> &Columns, double Room, bool CanScale)
{
    int largest = 0;
    for (const TColumn &c : Columns)
        largest = std::max(largest, c.FontSize);
    auto total = [&](int Cap, double Factor, TKeep Keep, double Gap) {
        double sum = 0;
        for (const TColumn &c : Columns)
            sum += Width(c, Cap, Factor, Keep) + c.Padding * Gap;
        return sum;
    };
    auto result = [&](int Cap, double Factor, TKeep Keep, double Gap) {
        TResult r;
        r.FontCap = Cap;
        r.PaddingFactor = Gap;
        for (const TColumn &c : Columns)
            r.Widths.push_back(Width(c, Cap, Factor, Keep));
        return r;
    };
    constexpr double eps = 1e-9;

    if (total(largest, 1, TKeep::Lines, 1) <= Room + eps) {
        TResult r = result(largest, 1, TKeep::Lines, 1);
        int stretching = 0;
        for (const TColumn &c : Columns)
            stretching += c.Stretch ? 1 : 0;
        const double spare = Room - total(largest, 1, TKeep::Lines, 1);
        if (spare > eps && stretching > 0)
            for (size_t i = 0; i < Columns.size(); ++i)
                if (Columns[i].Stretch)
                    r.Widths[i] += spare / stretching;
        return r;
    }
    const int smallest = CanScale ? std::min(largest, kSmallestFontSize) : largest;
    // Values on their lines at full size, then words, then words at smaller sizes.
    std::vector<std::pair<int, TKeep>> tries{{largest, TKeep::Lines}};
    for (int cap = largest; cap >= smallest; --cap)
        tries.emplace_back(cap, TKeep::Words);
    for (const auto &[cap, keep] : tries) {
        if (total(cap, 0, keep, kLeastGap) > Room + eps)
            continue;
        if (total(cap, 1, keep, 1) <= Room + eps)
            return result(cap, 1, keep, 1);
        // The widest factor whose widths fit: the total grows with the factor.
        double lo = 0, hi = 1;
        for (int i = 0; i < 50; ++i) {
            const double mid = (lo + hi) / 2;
            (total(cap, mid, keep, std::max(mid, kLeastGap)) <= Room ? lo : hi) = mid;
        }
        return result(cap, lo, keep, std::max(lo, kLeastGap));
    }
    // Nothing holds the floors: every shrinkable column and gap is narrowed by one factor.
    // Where a smaller print could not help, values still keep their floors and the table
    // runs past the room; at the smallest print what is too wide wraps within its row.
    const TKeep keep = CanScale ? TKeep::Nothing : TKeep::Words;
    double fixed = 0, shrinkable = 0;
    for (const TColumn &c : Columns) {
        if (c.Shrink)
            shrinkable += c.Desired;
        else
            fixed += Width(c, smallest, 1, keep);
        shrinkable += c.Padding;
    }
    double factor = shrinkable > eps ? (Room - fixed) / shrinkable : 1;
    if (factor <= 0 || factor > 1)
        factor = 1;
    return result(smallest, factor, keep, CanScale ? factor : std::max(factor, kLeastGap));
}
