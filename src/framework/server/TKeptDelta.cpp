/*
 * Lends out one kept delta dataset per TUse, and gives a use nested inside another a dataset of
 * its own.
 */
#include "framework/server/TKeptDelta.h"

#include "platform/dataset/ClientDataSet.h"

TKeptDelta::TKeptDelta() = default;

TKeptDelta::~TKeptDelta() = default;

TKeptDelta::TUse::TUse(TKeptDelta &Kept, const TClientDataSet &Source) : m_kept(Kept)
{
    if (m_kept.m_inUse) {
        Source.DeltaInto(m_own);
        m_delta = m_own.get();
        return;
    }
    Source.DeltaInto(m_kept.m_delta);
    // Set only after DeltaInto returns, so an exception there does not leave the kept dataset
    // marked as taken.
    m_kept.m_inUse = true;
    m_delta = m_kept.m_delta.get();
}

TKeptDelta::TUse::~TUse()
{
    if (m_own)
        return;
    TClientDataSet::ParkKeptDelta(m_kept.m_delta);
    m_kept.m_inUse = false;
}
