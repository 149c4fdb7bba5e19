#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Check layouts, the newer module: the agency's layouts with the items of
// the older format (CWItemDataset, the current layout's rows) and the list
// of item kinds.
class TdmLocalNewCheckWriter : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TdmLocalNewCheckWriter", "TdmServerNewCheckWriter")
public:
    explicit TdmLocalNewCheckWriter(TDMAppServerClient *ParamDMAppServerClient);
    ~TdmLocalNewCheckWriter() override;

    TClientDataSet &CWItemDataset() { return *m_items; }

    void RunQuery() override;
    // Moves to the layout of that number unless it is current already; on
    // the last layout when none has it.
    void SetCurrentCheckWriterNo(qint64 CheckWriterNo);
    QString GetCWItemList();

private:
    std::unique_ptr<TClientDataSet> m_items;
};
