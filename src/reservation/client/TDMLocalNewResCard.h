#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <memory>

// One reservation card with its nested parts as client datasets, bound
// after every query with their sort orders. Loaded with LoadRecord or
// RunQuery and saved with ApplyUpdates.
class TDMLocalNewResCard : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewResCard", "TDMServerNewResCard")
public:
    explicit TDMLocalNewResCard(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewResCard() override;

    TClientDataSet &cdsResvtn() { return *m_resvtn; }
    TClientDataSet &cdsResPass() { return *m_resPass; }
    TClientDataSet &cdsMoreField() { return *m_moreField; }
    TClientDataSet &cdsDest() { return *m_dest; }
    TClientDataSet &cdsAttach() { return *m_attach; }
    TClientDataSet &cdsResvtnPass() { return *m_resvtnPass; }
    TClientDataSet &cdsResvtnAmt() { return *m_resvtnAmt; }
    TClientDataSet &cdsResvtnMF() { return *m_resvtnMF; }
    TClientDataSet &cdsResvtnProv() { return *m_resvtnProv; }
    TClientDataSet &cdsProvItin() { return *m_provItin; }
    TClientDataSet &cdsProvPass() { return *m_provPass; }

    void RunQuery() override;

private:
    void Unbind();

    std::unique_ptr<TClientDataSet> m_resvtn, m_resPass, m_moreField, m_dest, m_attach, m_resvtnPass, m_resvtnAmt,
        m_resvtnMF, m_resvtnProv, m_provItin, m_provPass;
};
