/*
 * Loads an agency's check layouts and writes changes to them back. GetData reads the
 * CheckWriterSetup rows, then nests the positioned items under their layout by number. Changes
 * come back through InternalProcessUpdates, which saves only the layout row and removes its items
 * when the layout is deleted. A separate call returns the item kinds as one text.
 */
#include "payments/server/TdmServerCheckWriter.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerCheckWriter)

namespace
{
// The nested items and the layout stream are not columns of the statements.
const QString kNotInStatements = QStringLiteral("LegacyCWItems,CWSection");
} // namespace

void TdmServerCheckWriter::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("CWNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CWName"), ftString, 30);
    FieldDefs.Add(QStringLiteral("Suffix"), ftString, 10);
    FieldDefs.Add(QStringLiteral("Prefix"), ftString, 10);
    FieldDefs.Add(QStringLiteral("CheckLength"), ftFloat);
    FieldDefs.Add(QStringLiteral("CheckWidth"), ftFloat);
    FieldDefs.Add(QStringLiteral("CWLang"), ftInteger);
    FieldDefs.Add(QStringLiteral("CWSection"), ftBlob);
    // Written from the session whatever the row says.
    FieldDefs.Add(QStringLiteral("Agency_LinkNo"), ftLargeint);
    // GetData fills this nested dataset by the same name, so the two must agree.
    TFieldDefs &items = FieldDefs.Add(QStringLiteral("LegacyCWItems"), ftDataSet).ChildDefs();
    items.Add(QStringLiteral("CW_LinkNo"), ftLargeint);
    items.Add(QStringLiteral("CWItem_LinkNo"), ftInteger);
    for (const char *name : {"CWLeft", "CWTop", "CWWidth", "CWHeight"})
        items.Add(QString::fromLatin1(name), ftFloat);
}

void TdmServerCheckWriter::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(),
                       QStringLiteral("select CWNo, CWName, Suffix, Prefix, CheckLength, CheckWidth, CWLang, CWSection, Agency_LinkNo "
                                      "from CheckWriterSetup where Agency_LinkNo=:AgencyNo order by CWNo"));
    if (DataSet.IsEmpty())
        return;
    // cw_linkno is selected twice: as cwno it links the row to its layout, and under its own name
    // it fills the nested CW_LinkNo field.
    ProcessSubQuery(DetailQuery, DataSet, false, false, QString(), QStringLiteral("CWNo"), QStringLiteral("LegacyCWItems"),
                    QStringLiteral("select cw_linkno cwno, cw_linkno, cwitem_linkno, cwleft, cwtop, cwwidth, cwheight "
                                   "from CheckWriterItemLink where agency_linkno=:agencyno order by cw_linkno"));
    DataSet.First();
}

void TdmServerCheckWriter::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                  const QString &ProviderName, bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    // Set before the return below, so a change to the nested items counts as handled although
    // nothing is written.
    Applied = true;
    // The older items are never written; they only go with their layout.
    if (!ProviderName.isEmpty())
        return;
    const QString table = GetTableName(), key = GetPrimaryKeyFields();
    SetUpdateQueriesSQL(DeltaDS, &InsertQuery, &UpdateQuery, &DeleteQuery, table, key, true, kNotInStatements, QString());
    // The items go first, then ProcessDeltas deletes the layout row itself. The key is the field's
    // old value, the number the row had when loaded, and the agency condition keeps the delete
    // within the session's agency.
    if (UpdateKind == ukDelete) {
        DeleteCheckWriterItemLinkQuery.SetSQL(
            QStringLiteral("delete from checkwriteritemlink where cw_linkno=:cwno and agency_linkno=:AgencyNo"));
        DeleteCheckWriterItemLinkQuery.SetParam(QStringLiteral("cwno"),
                                                DeltaDS.FieldByName(QStringLiteral("CWNo"))->OldValue());
        SetAgencyParam(DeleteCheckWriterItemLinkQuery);
        LogQueryStart(DeleteCheckWriterItemLinkQuery);
        ExecuteQuery(DeleteCheckWriterItemLinkQuery);
    }
    ProcessDeltas(DeltaDS, UpdateKind, kNotInStatements, true, key, table, &DeleteQuery, &UpdateQuery, &InsertQuery);
    // The insert statement leaves CWSection out, so the blob can only be written once
    // ProcessDeltas has created the row.
    if (UpdateKind == ukInsert)
        UpdateBlobFields(DeltaDS, table, true, key);
    if (UpdateKind != ukDelete)
        m_providerRecNo = GetFieldValue(*DeltaDS.FieldByName(QStringLiteral("CWNo"))).toLongLong();
}

QString TdmServerCheckWriter::GetCWItemList()
{
    return ItemList(DatabaseDM());
}

QString TdmServerCheckWriter::ItemList(TBaseDatabaseDataModule &dm)
{
    // Holds the connection until the method returns, so it covers reading the rows as well as
    // running the query.
    TConnectionBorrow borrow(dm, QStringLiteral("GetCWItemList"));
    TClientDataSet &rows =
        dm.RunQuery(QStringLiteral("select cwitemno, cwitem from CheckWriterItem order by cwitemno"), false, false);
    QString list;
    // Column 1 is the name and column 0 the number: item 3 named Payee gives "Payee [3]" and a
    // carriage return. Without item kinds the result is an empty string.
    for (rows.First(); !rows.Eof(); rows.Next())
        list += rows.Fields(1)->AsString() + QStringLiteral(" [") + rows.Fields(0)->AsString() + QStringLiteral("]\r");
    return list;
}

void TdmServerCheckWriter::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    DeleteCheckWriterItemLinkQuery.Unprepare();
}
