#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// Card processors, the newer module: which gateway charges cards for a bank
// account of a branch (-1 = every branch), with per card type rates. The
// gateway's user name and password are kept only enciphered: a client sends
// a new plain value in UserName or Pwd (read back always empty), and reads
// them in plain through GetDecyrptedUsernamePassword alone, which needs the
// right to see card data in clear and logs no value.
//
// A processor row may change its own key columns (found by its old ones);
// its card rows follow it. Card rows are keyed by bank, gateway, branch and
// card type.
class TdmServerNewCCProcessor : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewCCProcessor"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;

    // Server method. Both empty when no processor matches; the branch's own
    // processor before the one for every branch.
    void GetDecyrptedUsernamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo, QString &Username,
                                      QString &Password);

protected:
    void UnbindQueries() override;

private:
    void EncipherCredentials(TClientDataSet &Delta);
    void UpdateProcessor(TClientDataSet &Delta);
    void UpdateCard(TClientDataSet &Delta);

    TModuleQuery m_updateProcessor{QStringLiteral("UpdateProcessorQuery"), true};
    TModuleQuery m_moveCards{QStringLiteral("MoveCardsQuery"), true};
    TModuleQuery m_updateCard{QStringLiteral("UpdateCardQuery"), true};
};
