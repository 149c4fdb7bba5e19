/*
 * Exposes the nested parts of one loaded card as eleven client datasets, each tied to a dataset
 * field of the card, of a reservation or of a provider. RunQuery detaches them, lets the base
 * class load the card and ties them again from master to child. The destructor detaches them a
 * last time.
 */
#include "reservation/client/TDMLocalNewResCard.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewResCard)

TDMLocalNewResCard::TDMLocalNewResCard(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient)
{
    for (auto *ds : {&m_resvtn, &m_resPass, &m_moreField, &m_dest, &m_attach, &m_resvtnPass, &m_resvtnAmt,
                     &m_resvtnMF, &m_resvtnProv, &m_provItin, &m_provPass})
        *ds = std::make_unique<TVESKOClientDataSet>();
}

TDMLocalNewResCard::~TDMLocalNewResCard()
{
    Unbind();
}

void TDMLocalNewResCard::Unbind()
{
    // Children before their masters.
    for (auto *ds : {&m_provPass, &m_provItin, &m_resvtnProv, &m_resvtnMF, &m_resvtnAmt, &m_resvtnPass, &m_attach,
                     &m_dest, &m_moreField, &m_resPass, &m_resvtn})
        (*ds)->SetDataSetField(nullptr);
}

void TDMLocalNewResCard::RunQuery()
{
    // If the load below throws, the datasets stay detached, because binding comes after it.
    Unbind();
    TDMLocalBaseUpdateDataset::RunQuery();
    auto bind = [](TClientDataSet &Ds, TClientDataSet &Master, const char *Field, const char *Index) {
        Ds.SetDataSetField(static_cast<TDataSetField *>(Master.FieldByName(QString::fromLatin1(Field))));
        if (Index)
            Ds.SetIndexFieldNames(QString::fromLatin1(Index));
    };
    TClientDataSet &card = *MainQueryDataset();
    // Masters are bound before their children, since FieldByName on resvtn or resvtnProv needs
    // that dataset attached first. Equal sortNo values are ordered by the key, so reservation 12
    // comes before 15.
    bind(*m_resvtn, card, "resvtn", "sortNo;reservationNo");
    bind(*m_resPass, card, "resPass", nullptr);
    bind(*m_moreField, card, "moreField", nullptr);
    bind(*m_dest, card, "dest", nullptr);
    bind(*m_attach, card, "Attachment", nullptr);
    bind(*m_resvtnPass, *m_resvtn, "resvtnPass", nullptr);
    bind(*m_resvtnAmt, *m_resvtn, "resvtnAmt", "sortNo;amountNo");
    bind(*m_resvtnMF, *m_resvtn, "resvtnMF", nullptr);
    bind(*m_resvtnProv, *m_resvtn, "resvtnProv", "sortNo;providerNo");
    bind(*m_provItin, *m_resvtnProv, "provItin", "sortNo;resCardSegmentNo");
    bind(*m_provPass, *m_resvtnProv, "provPass", nullptr);
}
