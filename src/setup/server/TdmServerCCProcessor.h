#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// Card processors of the agency: per bank account, processor type and branch
// (-1 = every branch) the gateway's credentials, merchant profile, reference
// and time-out, with the fee rates of each card type (nested CardQuery).
//
// The credentials are kept only enciphered. A client sends a new plain value
// in UserName or Pwd; the list carries the user name deciphered and never
// the password. Every statement is limited to the session's agency, and card
// rows are keyed by their processor type too.
class TdmServerCCProcessor : public TdmBaseDSUpdateProvider
{
public:
    TModuleQuery InsertCard{QStringLiteral("InsertCard"), true};
    TModuleQuery UpdateCard{QStringLiteral("UpdateCard"), true};
    TModuleQuery DeleteCard{QStringLiteral("DeleteCard"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerCCProcessor"); }
    QString GetTableName() override { return QStringLiteral("CCProcessors"); }
    QString GetPrimaryKeyFields() override
    {
        return QStringLiteral("Bank_LinkNo,CCProcessorType_LinkNo,Branch_LinkNo");
    }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;

    // Server method: the deciphered credentials of a processor, the branch's
    // own row before the one for every branch; both empty when none matches.
    // Needs the right to see card data in clear; no value is logged.
    void GetDecyrptedUsernamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo, QString &Username,
                                      QString &Password);

protected:
    void UnbindQueries() override;

private:
    void PrepareUpdateQueries();
    void InsertProcessor(TClientDataSet &Delta);
    void UpdateProcessor(TClientDataSet &Delta);
    void ProcessCard(TClientDataSet &Delta, TUpdateKind UpdateKind);
    void WriteCredential(TClientDataSet &Delta, const QString &Plain, const QString &Enciphered);

    TModuleQuery m_moveCards{QStringLiteral("MoveCards"), true};
    TModuleQuery m_deleteCards{QStringLiteral("DeleteCards"), true};
};
