#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

#include <memory>

// Check layouts through the provider module: the agency's layouts with the
// items of the older format (CWItemDataset, the current layout's rows) and
// the list of item kinds.
class TDMLocalCheckWriter : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalCheckWriter", "TdmServerCheckWriter")
public:
    explicit TDMLocalCheckWriter(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalCheckWriter() override;

    TClientDataSet &CWItemDataset() { return *m_items; }

    void RunQuery() override;
    // Moves to the layout of that number unless it is current already; on
    // the last layout when none has it.
    void SetCurrentCheckWriterNo(qint64 CheckWriterNo);
    QString GetCWItemList();

private:
    std::unique_ptr<TClientDataSet> m_items;
};
