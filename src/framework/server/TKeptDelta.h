#pragma once

#include <memory>

class TClientDataSet;

// The delta dataset of a module's applies, kept from one apply to the next:
// a save of one record after another would otherwise make the same fields
// and nested datasets each time, most of the cost of a small delta. Between
// applies it holds no rows.
class TKeptDelta
{
public:
    TKeptDelta();
    ~TKeptDelta();
    TKeptDelta(const TKeptDelta &) = delete;
    TKeptDelta &operator=(const TKeptDelta &) = delete;

    // Source's delta for one apply: in the kept dataset, or in one of its
    // own for an apply reached from within another. The kept one is given
    // back, its rows let go, when the use ends.
    class TUse
    {
    public:
        TUse(TKeptDelta &Kept, const TClientDataSet &Source);
        ~TUse();
        TUse(const TUse &) = delete;
        TUse &operator=(const TUse &) = delete;
        TClientDataSet &operator*() const { return *m_delta; }

    private:
        TKeptDelta &m_kept;
        std::unique_ptr<TClientDataSet> m_own;
        TClientDataSet *m_delta = nullptr;
    };

private:
    std::unique_ptr<TClientDataSet> m_delta;
    bool m_inUse = false;
};
