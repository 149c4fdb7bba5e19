/*
 * Builds the select statement for an inventory search of one agency. CreateVeskoFieldDefs offers
 * the columns under the prefixes i_, iDs_ and iDt_, AddParamDefs declares the criteria, and
 * PrepareQuery turns the criteria into conditions. The prefixes matter beyond naming: PrepareQuery
 * looks for iDs_ and iDt_ among the selected columns to decide whether the destination and detail
 * tables are joined. A condition on a detail line forces the detail join as well.
 */
#include "reservation/server/TdmServerInventoryQuery.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerInventoryQuery)

namespace {
// Counts the instances of one detail line that have SHAREQTY 0. The subselect refers to the alias
// ID, so it works only in a statement that joins the detail lines.
const QString kSold = QStringLiteral(
    "(select count(InventoryInstanceNo) from InventoryInstance where SHAREQTY=0 and "
    "INVENTORYDETAIL_LINKNO=ID.INVENTORYDETAILNO)");
}

void TdmServerInventoryQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("InventoryQuery"));
    FieldDefs.TableName = QStringLiteral("Inventory");
    FieldDefs.TableAlias = QStringLiteral("I");
    // "i_X" reads I.X, "iDt_X" reads ID.X unless an expression is given.
    auto col = [&](const QString &Prefix, const QString &Alias, const QString &Name, TFieldType Type, qint32 Size = 0,
                   const QString &SQL = QString()) {
        const QString expr = SQL.isEmpty() ? Alias + QLatin1Char('.') + Name : SQL;
        const QString full = Prefix + Name;
        // A size above zero makes the column a string and leaves Type unused, so a numeric, date
        // or memo column must keep size 0. For example, City with size 50 becomes the string
        // column i_City.
        return Size > 0 ? FieldDefs.AddString(full, Size, Alias, expr) : FieldDefs.Add(full, Type, Alias, expr);
    };
    auto inv = [&](const QString &Name, TFieldType Type, qint32 Size = 0, const QString &SQL = QString()) {
        return col(QStringLiteral("i_"), QStringLiteral("I"), Name, Type, Size, SQL);
    };
    // The iDt_ prefix must stay as it is: PrepareQuery searches for it, and a detail column under
    // another prefix would be selected without its table being joined.
    auto dtl = [&](const QString &Name, TFieldType Type, qint32 Size = 0, const QString &SQL = QString()) {
        return col(QStringLiteral("iDt_"), QStringLiteral("ID"), Name, Type, Size, SQL);
    };
    // The key has no prefix, so selecting it alone causes no join.
    FieldDefs.Add(QStringLiteral("InventoryNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField}, QString(),
                  QStringLiteral("I.InventoryNo"));
    inv(QStringLiteral("DateReserved"), ftDateTime);
    inv(QStringLiteral("TravelCategory_LinkNo"), ftInteger);
    // The vendor's name comes from a subselect and not a join, so it cannot change the number of
    // rows.
    inv(QStringLiteral("VendorName"), ftString, 150, QStringLiteral("(select Name from Profile where ProfileNo=I.Vendor_LinkNo)"));
    inv(QStringLiteral("ServiceProviderName"), ftString, 80);
    inv(QStringLiteral("ServiceProviderCode"), ftString, 8);
    inv(QStringLiteral("ServiceProvider_LinkNo"), ftLargeint);
    inv(QStringLiteral("InventoryID"), ftString, 20);
    inv(QStringLiteral("Duration"), ftInteger);
    inv(QStringLiteral("StartDate"), ftDateTime);
    inv(QStringLiteral("EndDate"), ftDateTime);
    inv(QStringLiteral("Description"), ftString, 80);
    inv(QStringLiteral("Region"), ftString, 30);
    inv(QStringLiteral("FlightNo"), ftString, 10);
    inv(QStringLiteral("AircraftType"), ftString, 15);
    inv(QStringLiteral("AircraftLocator"), ftString, 12);
    inv(QStringLiteral("MealService"), ftString, 20);
    inv(QStringLiteral("FlightLength"), ftString, 6);
    inv(QStringLiteral("CheckInTime"), ftDateTime);
    inv(QStringLiteral("SegmentMileage"), ftInteger);
    inv(QStringLiteral("NoOfStops"), ftInteger);
    inv(QStringLiteral("Miscellaneous"), ftString, 128);
    inv(QStringLiteral("AddrLine1"), ftString, 50);
    inv(QStringLiteral("AddrLine2"), ftString, 50);
    inv(QStringLiteral("City"), ftString, 50);
    inv(QStringLiteral("State"), ftString, 15);
    inv(QStringLiteral("Zip"), ftString, 12);
    inv(QStringLiteral("Country"), ftString, 20);
    inv(QStringLiteral("Phone"), ftString, 40);
    inv(QStringLiteral("Fax"), ftString, 40);
    inv(QStringLiteral("UtilizationDate"), ftDateTime);
    inv(QStringLiteral("DepositDueReference"), ftInteger);
    inv(QStringLiteral("DepositDuePlusMinus"), ftString, 1);
    inv(QStringLiteral("DepositDueNoOfDays"), ftInteger);
    inv(QStringLiteral("FinalPayReference"), ftInteger);
    inv(QStringLiteral("FinalPayPlusMinus"), ftString, 1);
    inv(QStringLiteral("FinalPayNoOfDays"), ftInteger);
    inv(QStringLiteral("ExpireDate"), ftDateTime);
    inv(QStringLiteral("ConfirmationNumber"), ftString, 20);
    inv(QStringLiteral("Region_LinkNo"), ftInteger);
    inv(QStringLiteral("InvoiceRemarks"), ftMemo);
    inv(QStringLiteral("AgentRemarks"), ftMemo);
    inv(QStringLiteral("GroupID"), ftString, 128);
    FieldDefs.AddYNField(QStringLiteral("i_GroupPull"), QStringLiteral("I"), QStringLiteral("I.GroupPull"));
    inv(QStringLiteral("VenDepositPayDate"), ftDateTime);
    inv(QStringLiteral("VenFinalPayDate"), ftDateTime);
    // An inventory can have several marketing rows. The inner select picks the one with the lowest
    // InvMarketingNo, so the outer select yields a single value: with rows 7 and 9, the value of
    // row 7 is shown.
    FieldDefs.AddString(QStringLiteral("i_MarketingValue"), 128, QString(),
                        QStringLiteral("(select M.MarketingValue from InventoryMarketing M where "
                                       "M.Inventory_LinkNo=I.InventoryNo and M.InvMarketingNo=(select "
                                       "min(M1.InvMarketingNo)+0 from InventoryMarketing M1 where "
                                       "M1.Inventory_LinkNo=I.InventoryNo))"));
    // The iDs_ prefix is what makes PrepareQuery join InventoryDestination under the alias IDST.
    FieldDefs.AddString(QStringLiteral("iDs_Destination"), 80, QStringLiteral("IDST"), QStringLiteral("IDST.Destination"));
    dtl(QStringLiteral("InventoryDetailNo"), ftLargeint);
    dtl(QStringLiteral("Description"), ftString, 128);
    dtl(QStringLiteral("Category"), ftString, 40);
    dtl(QStringLiteral("Deck"), ftString, 20);
    dtl(QStringLiteral("Misc"), ftString, 40);
    // Five groups times three parts give fifteen columns, from iDt_UnitBase reading ID.UnitBase to
    // iDt_ChildSuppComm reading ID.ChildSuppComm.
    for (const char *group : {"Unit", "PerPerson", "SingleSupp", "AdultSupp", "ChildSupp"})
        for (const char *part : {"Base", "Tax", "Comm"})
            dtl(QLatin1String(group) + QLatin1String(part), ftLargeint);
    dtl(QStringLiteral("InvoiceRemarks"), ftMemo);
    dtl(QStringLiteral("AgentRemarks"), ftMemo);
    dtl(QStringLiteral("GroupRateCode"), ftString, 128);
    dtl(QStringLiteral("Quantity"), ftInteger);
    // Worked out in the database for each line: a quantity of 20 with 6 counted instances gives 14
    // available and 6 sold. Both columns use the same count and so always add up to the quantity.
    dtl(QStringLiteral("Available"), ftInteger, 0, QStringLiteral("ID.Quantity-") + kSold);
    dtl(QStringLiteral("Sold"), ftInteger, 0, kSold);
}

void TdmServerInventoryQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddInteger(QStringLiteral("TravelCategory"));
    Params.AddDate(QStringLiteral("DateReservedFrom"));
    Params.AddDate(QStringLiteral("DateReservedTo"));
    Params.AddLargeInt(QStringLiteral("VendorNo"));
    Params.AddLargeInt(QStringLiteral("ServiceProviderNo"));
    Params.AddString(QStringLiteral("InventoryID"));
    Params.AddString(QStringLiteral("Description"));
    Params.AddInteger(QStringLiteral("DurationFrom"));
    Params.AddInteger(QStringLiteral("DurationTo"));
    // Each name yields a From and a To parameter, such as StartDateFrom and StartDateTo.
    // PrepareQuery spells the same names out in full, so a change here has to be repeated there.
    for (const char *range : {"StartDate", "EndDate", "UtilizationDate", "ExpirationDate"}) {
        Params.AddDate(QLatin1String(range) + QLatin1String("From"));
        Params.AddDate(QLatin1String(range) + QLatin1String("To"));
    }
    Params.AddBoolean(QStringLiteral("IncludeExpired"));
    Params.AddLargeInt(QStringLiteral("RegionNo"));
    Params.AddString(QStringLiteral("Destination"));
    Params.AddString(QStringLiteral("GroupID"));
    Params.AddString(QStringLiteral("GroupName"));
    Params.AddLargeInt(QStringLiteral("DetailNo"));
    for (const char *range : {"DetailBlocked", "DetailAvailable"}) {
        Params.AddInteger(QLatin1String(range) + QLatin1String("From"));
        Params.AddInteger(QLatin1String(range) + QLatin1String("To"));
    }
    Params.AddBoolean(QStringLiteral("DetailAnyAvailable"));
    Params.AddInteger(QStringLiteral("DetailSoldFrom"));
    Params.AddInteger(QStringLiteral("DetailSoldTo"));
    Params.AddString(QStringLiteral("DetailDescription"));
    Params.AddString(QStringLiteral("DetailClassOfService"));
    Params.AddString(QStringLiteral("DetailCategory"));
    Params.AddString(QStringLiteral("DetailDeck"));
    Params.AddString(QStringLiteral("DetailRateCode"));
    Params.AddLargeInt(QStringLiteral("DetailPriceFrom"));
    Params.AddLargeInt(QStringLiteral("DetailPriceTo"));
    Params.AddInteger(QStringLiteral("DetailAllocatedTo"));
}

QString TdmServerInventoryQuery::PrepareQuery()
{
    // The base class goes first, before this class adds its own conditions.
    TdmServerBaseQuery::PrepareQuery();
    // Both flags are set anew for each statement, so a join needed by an earlier search does not
    // carry over to this one.
    DetailJoin = IsColumnSelected(QStringLiteral("iDt_"));
    DestinationJoin = IsColumnSelected(QStringLiteral("iDs_"));
    // Added without looking at the criteria, so even a search with none of them stays within one
    // agency.
    AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
    QString from = QStringLiteral("Inventory I");
    AddParamWhere(QStringLiteral("I.InventoryNo"), QStringLiteral("RecNo"), 1);
    AddParamWhere(QStringLiteral("I.TravelCategory_LinkNo"), QStringLiteral("TravelCategory"), 1);
    AddDateRangeParamWhere(QStringLiteral("I.DateReserved"), QStringLiteral("DateReservedFrom"), QStringLiteral("DateReservedTo"));
    AddParamWhere(QStringLiteral("I.Vendor_LinkNo"), QStringLiteral("VendorNo"), 1);
    AddParamWhere(QStringLiteral("I.ServiceProvider_LinkNo"), QStringLiteral("ServiceProviderNo"), 1);
    AddStringEqualsWhere(QStringLiteral("I.InventoryID"), QStringLiteral("InventoryID"), false);
    AddStringEqualsWhere(QStringLiteral("I.Description"), QStringLiteral("Description"), false);
    AddStringEqualsWhere(QStringLiteral("I.GroupID"), QStringLiteral("GroupID"), false);
    AddStringEqualsWhere(QStringLiteral("I.GroupName"), QStringLiteral("GroupName"), false);
    AddIntRangeParamWhere(QStringLiteral("I.Duration"), QStringLiteral("DurationFrom"), QStringLiteral("DurationTo"));
    AddDateRangeParamWhere(QStringLiteral("I.StartDate"), QStringLiteral("StartDateFrom"), QStringLiteral("StartDateTo"));
    AddDateRangeParamWhere(QStringLiteral("I.EndDate"), QStringLiteral("EndDateFrom"), QStringLiteral("EndDateTo"));
    AddDateRangeParamWhere(QStringLiteral("I.UtilizationDate"), QStringLiteral("UtilizationDateFrom"),
                      QStringLiteral("UtilizationDateTo"));
    // The criterion is called ExpirationDate while the column is ExpireDate.
    AddDateRangeParamWhere(QStringLiteral("I.ExpireDate"), QStringLiteral("ExpirationDateFrom"),
                      QStringLiteral("ExpirationDateTo"));
    AddParamWhere(QStringLiteral("I.Region_LinkNo"), QStringLiteral("RegionNo"), 1);
    // A detail criterion joins the detail lines even with no detail column selected.
    bool detail = AddParamWhere(QStringLiteral("ID.InventoryDetailNo"), QStringLiteral("DetailNo"), 1);
    // The range is compared with base plus tax: a line with UnitBase 100 and UnitTax 20 is found
    // by a price from 110 to 130. The |= operator is needed here and below because it always calls
    // the function on its right; with || the first criterion found would keep the later conditions
    // from being added.
    detail |= AddIntRangeParamWhere(QStringLiteral("ID.UnitBase+ID.UnitTax"), QStringLiteral("DetailPriceFrom"),
                               QStringLiteral("DetailPriceTo"));
    detail |= AddStringEqualsWhere(QStringLiteral("ID.Description"), QStringLiteral("DetailDescription"), false);
    detail |= AddStringEqualsWhere(QStringLiteral("ID.Misc"), QStringLiteral("DetailClassOfService"), false);
    detail |= AddStringEqualsWhere(QStringLiteral("ID.Category"), QStringLiteral("DetailCategory"), false);
    detail |= AddStringEqualsWhere(QStringLiteral("ID.Deck"), QStringLiteral("DetailDeck"), false);
    detail |= AddStringEqualsWhere(QStringLiteral("ID.RateCode"), QStringLiteral("DetailRateCode"), false);
    // Either reason is enough for the join: a selected iDt_ column or a criterion on a detail
    // line. Without it the statement would name the alias ID with no table behind it.
    DetailJoin = DetailJoin || detail;
    // Destinations and detail lines are joined to the inventory independently of each other, so
    // their rows multiply: an inventory with 2 destinations and 3 detail lines comes back as 6
    // rows when both joins are on.
    if (DestinationJoin)
        from += SQLProcs::JoinClause(QStringLiteral("InventoryDestination"), QStringLiteral("IDST"),
                                     QStringLiteral("I.InventoryNo=IDST.Inventory_LinkNo"), false);
    if (DetailJoin)
        from += SQLProcs::JoinClause(QStringLiteral("InventoryDetail"), QStringLiteral("ID"),
                                     QStringLiteral("I.InventoryNo=ID.Inventory_LinkNo"), false);
    QString SQL;
    // The statement is put together last, when the table list and the collected conditions are
    // complete.
    GenerateSelectSQL(from, &WhereSQL, SQL);
    return SQL;
}
