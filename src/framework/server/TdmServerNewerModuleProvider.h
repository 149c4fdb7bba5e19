#pragma once
#include "framework/server/TdmServerBaseDSEditProvider.h"

#include <memory>

class TdmServerBaseUpdateDataset;

// A first-generation provider whose record and rules are a newer module's:
// a read of RecNo appends the newer module's record, and a client's change
// set and a delete are written by one newer module on the same session.
class TdmServerNewerModuleProvider : public TdmServerBaseDSEditProvider
{
public:
    TdmServerNewerModuleProvider();
    ~TdmServerNewerModuleProvider() override;

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    // RecNo null: nothing; -1: the empty record a new one starts from.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    // The change set is written whole by the newer module in its one
    // transaction; a failure counts as one failed row with its message.
    int ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData) override;
    void InternalDeleteRecord(qint64 RecNo) override;

protected:
    // A newer module of the kind, not yet given the session.
    virtual std::unique_ptr<TdmServerBaseUpdateDataset> MakeNewer() = 0;
    // The writing newer module: made once, on this module's session.
    TdmServerBaseUpdateDataset &Newer();

private:
    std::unique_ptr<TdmServerBaseUpdateDataset> m_newer;
};
