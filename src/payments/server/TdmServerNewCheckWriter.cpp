/*
 * Serves the check layouts of one agency as an updatable dataset, with each layout carrying its
 * older positioned items as a nested, read-only level. CreateVeskoFieldDefs describes both levels
 * and RunQuery builds the select from that description, so the aliases CWS and CWI have to agree
 * between the two. Because the nested items cannot be written through the dataset, a handler set
 * up with the field definitions removes them when their layout is deleted.
 */
#include "payments/server/TdmServerNewCheckWriter.h"

#include "payments/server/TdmServerCheckWriter.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewCheckWriter)

TdmServerNewCheckWriter::TdmServerNewCheckWriter()
{
    CachedDatasetName = QStringLiteral("CheckWriterCDS");
}

void TdmServerNewCheckWriter::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("CheckWriterSetup");
    FieldDefs.TableAlias = QStringLiteral("CWS");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("CWNo"), QStringLiteral("cwno_generator"));
    FieldDefs.AddString(QStringLiteral("CWName"), 30);
    FieldDefs.AddString(QStringLiteral("Suffix"), 10);
    FieldDefs.AddString(QStringLiteral("Prefix"), 10);
    FieldDefs.Add(QStringLiteral("CheckLength"), ftFloat);
    FieldDefs.Add(QStringLiteral("CheckWidth"), ftFloat);
    FieldDefs.Add(QStringLiteral("CWLang"), ftInteger);
    FieldDefs.Add(QStringLiteral("CWSection"), ftBlob);
    FieldDefs.AddAgencyLinkNo();
    FieldDefs.OnBeforeProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &, bool &) {
        // Inserts and updates leave the older items alone. For a deleted layout 7, the statement
        // below removes the session agency's item rows with cw_linkno 7.
        if (UpdateKind != ukDelete)
            return;
        m_deleteItems.SetSQL(QStringLiteral("delete from checkwriteritemlink where cw_linkno=:cwno and "
                                            "agency_linkno=:AgencyNo"));
        m_deleteItems.SetParam(QStringLiteral("cwno"), GetFieldValue(*Delta.FieldByName(QStringLiteral("CWNo"))));
        SetAgencyParam(m_deleteItems);
        LogQueryStart(m_deleteItems);
        LogQueryParams(m_deleteItems);
        ExecuteQuery(m_deleteItems);
    };
    TVeskoFieldDefs *items = FieldDefs.AddChild(QStringLiteral("LegacyCWItems"));
    items->TableName = QStringLiteral("CheckWriterItemLink");
    items->TableAlias = QStringLiteral("CWI");
    items->Flags = TVeskoDatasetFlagsSet{tdfReadOnly};
    // The link takes its value from the parent's key: an item belongs to the layout whose CWNo
    // equals its CW_LinkNo.
    items->AddRelation(QStringLiteral("CW_LinkNo"), key);
    items->Add(QStringLiteral("CWItem_LinkNo"), ftLargeint);
    for (const char *name : {"CWLeft", "CWTop", "CWWidth", "CWHeight"})
        items->Add(QString::fromLatin1(name), ftFloat);
}

void TdmServerNewCheckWriter::RunQuery()
{
    PrepareQuery();
    // The condition needs the alias CWS from the field definitions. The item condition below
    // compares agencies as well, so an item is nested only under a layout of its own agency.
    AddWhere(QStringLiteral("CWS.Agency_LinkNo=:Agency_LinkNo"));
    GetMasterDetailSelectSQL(QStringLiteral("LegacyCWItems"), QStringLiteral("CWNo"), true,
                             QStringLiteral("CWI.Agency_LinkNo=CWS.Agency_LinkNo"), QString(),
                             QStringLiteral("CW_LinkNo"));
}

QString TdmServerNewCheckWriter::GetCWItemList()
{
    // Taken from the older check writer module, so both modules answer with the same list.
    return TdmServerCheckWriter::ItemList(DatabaseDM());
}

void TdmServerNewCheckWriter::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    m_deleteItems.Unprepare();
}
