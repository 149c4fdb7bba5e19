#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The profiles of a list, labels or mail merge in the chosen order, with a
// view of the current profile's travelers. The mail merge gives a line per
// traveler when travelers are asked for, their names split into first and
// last.
class TDMLocalListsLabels : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalListsLabels", "TdmServerListsLabels")
public:
    explicit TDMLocalListsLabels(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalListsLabels() override;

    TClientDataSet &TravelerCDS() { return *m_travelerCDS; }

    // "SMITH/JOHN" is last/first, "JOHN SMITH" first and last, one word the
    // last name alone.
    static void SplitPassName(const QString &PassName, QString &First, QString &Last);

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;

private:
    int PrintPassengers();
    std::unique_ptr<TClientDataSet> m_travelerCDS;
};
