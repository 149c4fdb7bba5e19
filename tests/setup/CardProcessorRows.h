/*
 * Inline helpers that open a client module, append a processor with one card, find a row by type
 * and branch, and fetch a processor's decrypted credentials. Query comes first, because Add and
 * Find work on the datasets it loaded. Add posts to those datasets and stops there; it makes no
 * ApplyUpdates call.
 */
#pragma once

#include "SetupFixture.h"

#include "setup/client/TDMLocalCCProcessor.h"

// Processor rows for the card-processor tests: added through the client
// module, read back through it and straight from the tables.
namespace CardProcessorRows
{
inline std::unique_ptr<TDMLocalCCProcessor> Query(TDMAppServerClient &C)
{
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCProcessor>(&C);
    dm->PrepareQuery();
    dm->RunQuery();
    return dm;
}

inline void Add(TDMLocalCCProcessor &Dm, int Type, int Branch, const QString &User, const QString &Pwd,
                int CardType = 4)
{
    TClientDataSet &p = *Dm.MainQueryDataset();
    p.Append();
    p.FieldByName(QStringLiteral("Bank_LinkNo"))->SetAsInteger(1);
    p.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->SetAsInteger(Type);
    p.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(Branch);
    p.FieldByName(QStringLiteral("Timeout"))->SetAsInteger(30);
    p.FieldByName(QStringLiteral("VeskoReference"))->SetAsInteger(0);
    p.FieldByName(QStringLiteral("UserName"))->SetAsString(User);
    p.FieldByName(QStringLiteral("Pwd"))->SetAsString(Pwd);
    p.Post();
    // The card row is given no bank, type or branch here, so it is appended while the processor
    // just posted is the current row.
    TClientDataSet &cards = Dm.CardCDS();
    cards.Append();
    cards.FieldByName(QStringLiteral("CCType_LinkNo"))->SetAsInteger(CardType);
    cards.FieldByName(QStringLiteral("Rate"))->SetAsFloat(250);
    cards.FieldByName(QStringLiteral("TranFee"))->SetAsFloat(30);
    cards.Post();
}

inline bool Find(TClientDataSet &Ds, int Type, int Branch)
{
    // On success the dataset stays on the match, ready to read or edit; on failure it stands at
    // the end.
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        if (Ds.FieldByName(QStringLiteral("CCProcessorType_LinkNo"))->AsInteger() == Type &&
            Ds.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger() == Branch)
            return true;
    return false;
}

inline QPair<QString, QString> Credentials(TDMLocalCCProcessor &Dm, int Type, int Branch)
{
    // The filler makes a call that leaves its outputs untouched differ from one that returns empty
    // strings.
    QString user = QStringLiteral("left over"), pwd = QStringLiteral("left over");
    Dm.GetDecyrptedUserNamePassword(1, Type, Branch, user, pwd);
    return {user, pwd};
}
} // namespace CardProcessorRows
