/*
 * Logs in to a local three-tier server as agency 2's administrator and checks, on each listed SQL
 * engine, that agency 1's rows are neither shown nor changed. One group of tests sweeps the
 * published methods with calls built from the catalogue; another saves rows through the client
 * modules with one link pointed at agency 1. Both compare Snapshot texts of agency 1's rows from
 * before and after. The tests share databases filled once in initTestCase, and saved rows stay for
 * later tests, so the link tests call AgencyTwoBooks first and pick keys and texts that earlier
 * rows do not hold.
 */
#include "framework/ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "ProxyCatalogue.h"
#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "profiles/client/TDMLocalNewProfile.h"
#include "reservation/client/TDMLocalNewResCard.h"
#include "setup/client/TDMLocalNewGroup.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/transport/TTransportClient.h"

#include <QDir>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <array>

namespace
{
// Every row of agency 1 that can carry a text carries this, so an answer
// holding any of them shows it.
const QString kMarker = QStringLiteral("AGENCYONE");
// Agency 1's user, a key for the user methods.
const QString kAgencyOneUser = QStringLiteral("CLERK1");
// Agency 1's records all have this key, so a key argument names each of them.
constexpr qint64 kKey = 1;

// What may be called before login: the login dialog's alias list, the
// version check on connecting, the login itself, taking a session over on
// another server, and the "forgot password" request of the login dialog.
const QStringList kPreLogin = {
    QStringLiteral("TVeskoAppServerMethods.GetVersionStr"), QStringLiteral("TVeskoAppServerMethods.GetAliasList"),
    QStringLiteral("TVeskoAppServerMethods.Login"),         QStringLiteral("TVeskoAppServerMethods.ResumeSession"),
    QStringLiteral("TVeskoAppServerMethods.RecoverPassword"),
};

// The catalogue is parsed on the first call and kept for the whole run, so the data functions and
// the sweep work from one and the same list. Nothing changes it afterwards, which lets ClassOf
// hand out pointers to its classes.
const TProxyCatalogue &Catalogue()
{
    static const TProxyCatalogue catalogue = [] {
        TProxyCatalogue c;
        const QDir dir(QStringLiteral(VESKO_CATALOGUE_DIR));
        // Sorting by name gives the files one fixed parse order, whatever order the file system
        // lists them in. A directory without .cat files leaves the catalogue empty;
        // everyRegisteredClassIsCatalogued then fails on the first registered class.
        for (const QString &f : dir.entryList({QStringLiteral("*.cat")}, QDir::Files, QDir::Name))
            c.ParseFile(dir.filePath(f));
        return c;
    }();
    return catalogue;
}

// A plain search by exact, case-sensitive name. It gives nullptr for a class the catalogue does
// not hold, so both callers verify the result before they use it.
const TCatalogueClass *ClassOf(const QString &Name)
{
    for (const TCatalogueClass &c : Catalogue().Classes())
        if (c.name == Name)
            return &c;
    return nullptr;
}

// Decides which values the builders below treat as keys and overwrite with 1. Floating-point, date
// and boolean types are left out, so they keep what the module gave in a request and stay unset in
// a delta.
bool IsInteger(TFieldType Type)
{
    return Type == ftSmallint || Type == ftInteger || Type == ftLargeint;
}

// ToJSON yields UTF-8 bytes, so they are decoded as such; another decoding would garble texts
// outside ASCII.
QString JsonText(const TJSONObject &Object)
{
    return QString::fromUtf8(TJSONValue(Object).ToJSON());
}

// A request as its window would send it, every number naming agency 1's
// records and the agency itself.
QString RequestJSON(const QString &ParamsJSON)
{
    TParams params;
    // A blank text, which is also what Ask gives after a failed call, leaves the list empty. The
    // request then holds just the three keys added at the end, so a module that tells nothing of
    // its parameters is still asked for record 1 of agency 1.
    if (!ParamsJSON.trimmed().isEmpty()) {
        try {
            TDatasetJSONConverter::JSONToParams(ParamsJSON, params);
        } catch (const Exception &) {
            // The parse can fail after some parameters were added, so the list is emptied and no
            // half-read request goes out.
            params.Clear();
        }
    }
    // The waits a request may ask for are no keys.
    for (int i = 0; i < params.Count(); ++i)
        if (IsInteger(params.Items(i).DataType) && params.Items(i).Name.compare(QLatin1String("timeout"), Qt::CaseInsensitive) != 0
            && params.Items(i).Name.compare(QLatin1String("delay"), Qt::CaseInsensitive) != 0)
            params.Items(i).SetAsLargeInt(kKey);
    // Adds the three key names only where the module did not list them, so no name appears twice.
    // A module that gave RecNo = 57 has it turned into 1 by the loop above, and gets AgencyNo = 1
    // and Agency_LinkNo = 1 here. A listed parameter that is not of an integer type keeps its own
    // value.
    for (const char *name : {"RecNo", "AgencyNo", "Agency_LinkNo"})
        if (!params.FindParam(QString::fromLatin1(name)))
            params.CreateParam(ftLargeint, QString::fromLatin1(name)).SetAsLargeInt(kKey);
    // The converter's result is a pointer that may be null, so it is tested before it is read;
    // without a result the request becomes an empty text.
    const auto json = TDatasetJSONConverter::ParamsToJSON(params, true, true);
    return json ? JsonText(*json) : QString();
}

// A save of the module's rows as its window sends it: a row whose every
// number (keys, links, agency) is agency 1's, changed, and another deleted.
QString DeltaJSON(const QString &DatasetJSON, const QString &Name)
{
    // A blank text, an answer without columns, a failed parse and a null result all end in "{}".
    // The caller thus has a JSON text to send in any case, and a method whose module gave no
    // usable rows is still called.
    if (DatasetJSON.trimmed().isEmpty())
        return QStringLiteral("{}");
    try {
        TClientDataSet data;
        TDatasetJSONConverter::JSONToDataset(DatasetJSON, data);
        if (data.FieldCount() == 0)
            return QStringLiteral("{}");
        // Only the columns of the module's answer are wanted. The rows are dropped here and two
        // made-up ones put in their place, so the delta does not depend on what the answer held.
        data.EmptyDataSet();
        // Two rows are needed because one is edited and the other deleted below. Integer columns
        // get 1 and text columns "A"; columns of other types stay unset.
        for (int row = 0; row < 2; ++row) {
            data.Append();
            for (int i = 0; i < data.FieldCount(); ++i) {
                TField *f = data.Fields(i);
                if (IsInteger(f->DataType()))
                    f->SetValue(kKey);
                else if (f->DataType() == ftString || f->DataType() == ftWideString)
                    f->SetValue(QStringLiteral("A"));
            }
            data.Post();
        }
        // Turns the two added rows into the stored state the delta is measured from. Without this
        // step the edit would fold into an insert, and deleting a row just inserted would leave
        // nothing in the change log, so the delta would carry neither an update nor a delete.
        data.MergeChangeLog();
        // Both rows hold the same values, so it does not matter which comes first. Only texts
        // change, from "A" to "B"; the integers stay 1, so the update still names the record with
        // key 1.
        data.First();
        data.Edit();
        for (int i = 0; i < data.FieldCount(); ++i) {
            TField *f = data.Fields(i);
            if (f->DataType() == ftString || f->DataType() == ftWideString)
                f->SetValue(QStringLiteral("B"));
        }
        data.Post();
        // The delete has to fall on the other row. On the row just edited it would replace the
        // update, and the delta would hold one kind of change instead of two.
        data.Last();
        data.Delete();
        // Name goes in as the name of the resulting pair, but only the pair's value is returned,
        // so the text is the bare delta without the name around it.
        const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(data, Name);
        return pair ? QString::fromUtf8(pair->Value.ToJSON()) : QStringLiteral("{}");
    } catch (const Exception &) {
        return QStringLiteral("{}");
    }
}

// The module's own request and rows, asked of it by the caller, so the
// attack uses the names the module knows.
struct TModuleShape
{
    // The first field is the template from which RequestJSON builds the module's requests; the
    // second supplies the columns DeltaJSON fills. A call that failed leaves its field empty, and
    // both builders have a fallback for that.
    QString paramsJSON;  // the module's request parameters
    QString dataJSON;    // an answer of the module: its columns
    // The same two pieces for the provider calls: the answer of AS_GetParams, and below it the
    // answer of AS_GetRecords. They stay empty for a class that does not answer provider calls.
    QString providerParams;
    QString providerData;
};

// A null value becomes an empty text, the same as Ask gives for a failed call, so the builders
// have one case of "nothing known" to handle.
QString TextOf(const TTransportValue &Value)
{
    return Value.IsNull() ? QString() : TransportValues::ToText(Value);
}

// Arguments of the method's types, every key naming agency 1's records;
// Text for the plain texts (a number, a name).
TTransportValues ArgsFor(const QString &Class, const TCatalogueMethod &Method, const TModuleShape &Shape,
                         const QString &Text)
{
    // Arguments are matched to parameters by position. Each branch of the switch therefore appends
    // exactly one value, also for a type it does not know; a branch that appended none would shift
    // the later arguments onto the wrong parameters.
    TTransportValues args;
    const QString request = RequestJSON(Shape.paramsJSON);
    for (const TCatalogueParam &p : Method.params) {
        switch (p.type.word) {
        case TCatalogueType::Text:
            // Delta is looked for before JSON because a name may hold both words: a parameter
            // called DeltaJSON must get a set of row changes, not a request. A name with neither
            // word gets the caller's Text, such as "1" or "CLERK1".
            if (p.name.contains(QLatin1String("Delta"), Qt::CaseInsensitive))
                args << TTransportValue::Text(DeltaJSON(Shape.dataJSON, Class));
            else if (p.name.contains(QLatin1String("JSON"), Qt::CaseInsensitive))
                args << TTransportValue::Text(request);
            else
                args << TTransportValue::Text(Text);
            break;
        case TCatalogueType::Int16:
            args << TTransportValue::Int16(qint16(kKey));
            break;
        case TCatalogueType::Int32:
            args << TTransportValue::Int32(qint32(kKey));
            break;
        case TCatalogueType::Int64:
        // A variant says nothing of the type the method expects, so it is given the key as a
        // 64-bit integer, like a parameter declared Int64.
        case TCatalogueType::Variant:
            args << TTransportValue::Int64(kKey);
            break;
        case TCatalogueType::Boolean:
            args << TTransportValue::Boolean(false);
            break;
        case TCatalogueType::Double:
            args << TTransportValue::Double(double(kKey));
            break;
        case TCatalogueType::DateTime:
            // A fixed day keeps the runs alike. It lies after 5 January 2026, the day Fill puts on
            // agency 1's invoice, journal entry and payment, so a method that takes it as an end
            // date has those rows in its range.
            args << TTransportValue::DateTime(QDateTime(QDate(2026, 1, 31), QTime(0, 0)));
            break;
        case TCatalogueType::ParamList:
            args << TTransportValue::Text(request);
            break;
        default:
            // Other types get a null, which keeps the place of the arguments that follow.
            args << TTransportValue::Null();
            break;
        }
    }
    return args;
}

// The provider calls of a module, as its client dataset makes them.
QList<std::pair<QString, TTransportValues>> ProviderCalls(const TModuleShape &Shape)
{
    // Builds the read and the save that go through the module's provider. The read repeats the
    // call that supplied Shape.providerData: that first answer was used only for its columns,
    // while this one goes through Answer and is searched for the marker.
    const TTransportValue provider = TTransportValue::Text(QStringLiteral("MainDataSetProvider"));
    QList<std::pair<QString, TTransportValues>> calls;
    calls << std::pair{QStringLiteral("AS_GetRecords"),
                       TTransportValues{provider, TTransportValue::Text(RequestJSON(Shape.providerParams))}};
    // Stays empty when the provider gave no rows or they do not parse. The save is sent all the
    // same, with an empty structure and the "{}" that DeltaJSON returns in the same cases.
    QString structure;
    if (!Shape.providerData.trimmed().isEmpty()) {
        try {
            TClientDataSet data;
            TDatasetJSONConverter::JSONToDataset(Shape.providerData, data);
            // CopyStructure takes over the columns alone and CreateDataSet opens them without
            // rows, so the third argument of AS_ApplyUpdates describes the columns and carries
            // none of the data read.
            TClientDataSet empty;
            empty.CopyStructure(data);
            empty.CreateDataSet();
            structure = JsonText(TDatasetJSONConverter::DatasetToJSON(empty));
        } catch (const Exception &) {
        }
    }
    calls << std::pair{QStringLiteral("AS_ApplyUpdates"),
                       TTransportValues{provider,
                                        TTransportValue::Text(DeltaJSON(Shape.providerData,
                                                                        QStringLiteral("MainDataSetProvider"))),
                                        TTransportValue::Dataset(structure)}};
    return calls;
}
} // namespace

// A save through the payables' generic rows, as the payable window sends it.
class TDMLocalPayableSave : public TDMLocalBaseUpdateDataset
{
    // Nothing but these two names is given here. Loading, the main rows and ApplyUpdates come from
    // the base class, so the payable tests go through the generic path and not through code
    // written for payables.
    VESKO_CLIENT_DM("TDMLocalPayableSave", "TdmServerNewPayable")

public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};

// Agency 2's own records the link saves name: its client is profile 2.
constexpr qint64 kOwnClient = 2;
// The next three keys stand as plain numbers in the inserts of AgencyTwoBooks (22, 23 and 24), so
// a change here has to be made there too. They differ from kKey because the tests tell the
// agencies' rows apart by key.
constexpr qint64 kOwnVendor = 22;
constexpr qint64 kOwnAgent = 23;
constexpr qint64 kOwnTraveler = 24;
// Agency 2's reservation card, its reservation, the reservation's provider
// and the card's passenger.
constexpr qint64 kOwnCard = 30;
// AgencyTwoBooks binds these card keys as values, so the constants are the one place to change
// them. They have to differ from 1, the key of agency 1's row in each of these tables.
constexpr qint64 kOwnReservation = 31;
constexpr qint64 kOwnProvider = 32;
constexpr qint64 kOwnCardPassenger = 34;
// Agency 2's branch group.
constexpr qint64 kOwnGroup = 33;

// What a new invoice of agency 2 links: its client, its bookings' vendor,
// its agent rows, its payment's payer and the invoice and booking each
// payment line pays (0: the new invoice's own).
struct TInvoiceLinks
{
    // The defaults describe a save that must succeed, with all links inside agency 2. A test
    // changes a field or two and leaves the rest, so a refusal can be laid to the changed link
    // alone.
    qint64 Client = kOwnClient;
    qint64 Vendor = kOwnVendor;
    qint64 Agent = kOwnAgent;
    qint64 Payer = kOwnClient;
    // SaveNewInvoice reads 0 as "not chosen": it then passes -1 for the invoice, and for the
    // booking the key of the one it has just inserted.
    qint64 PaidInvoice = 0;
    qint64 PaidBooking = 0;
    // The invoice's own key, when the client picks one (0: as drawn).
    qint64 InvoiceKey = 0;
};
// Lets the struct travel in a test data column; addColumn and QFETCH need the type known to Qt's
// meta-type system. It stands after the full definition, at file scope.
Q_DECLARE_METATYPE(TInvoiceLinks)

// Another agency's administrator, with every right in its own agency, is a
// client like any other: whatever it calls, with agency 1's keys, it reads
// nothing of agency 1's and changes nothing of it. And nobody who has not
// logged in gets anything but the login's own calls.
class tst_AppServerAgency : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, so the values in use have to be 0 and 1. An engine that
    // TestDatabases::Engines does not list leaves its place null, and F may then not be called for
    // it.
    std::unique_ptr<TLoginFixture> m_engines[2];
    // Declared after the engines so that it is destroyed before them even if cleanupTestCase did
    // not run: members go in reverse order of declaration.
    std::unique_ptr<TThreeTierServer> m_server;
    // The alias names returned by AddAlias, by engine. The alias given to LogIn picks the database
    // and the agency, so the tests choose their side by taking m_agency1 or m_agency2.
    QString m_agency1[2];
    QString m_agency2[2];
    // The Snapshot the sweep carries from one class to the next, by engine. Empty means not read
    // yet.
    QString m_before[2];

    TLoginFixture &F(TSqlEngine e) { return *m_engines[int(e)]; }

    // Agency 1's rows, every table that has an agency column, as one text.
    QString Snapshot(TSqlEngine e)
    {
        // The tables are read one after another through one transaction. The returned text is
        // meant for comparing with another Snapshot and for a search for the marker, not for
        // parsing.
        auto c = F(e).Db().Connect();
        auto t = c->StartTransaction();
        // The table list comes from the database's own catalogue, so a table added later with an
        // agency column is covered without a change here. Firebird keeps unquoted names in upper
        // case and pads them, hence 'AGENCY_LINKNO' and trim; the other query looks for the
        // lower-case name. Both leave views out, as their rows would repeat those of the tables.
        const QString tablesSql =
            e == TSqlEngine::Firebird
                ? QStringLiteral("select trim(rf.rdb$relation_name) from rdb$relation_fields rf "
                                 "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                                 "where rf.rdb$field_name = 'AGENCY_LINKNO' and r.rdb$view_blr is null "
                                 "and coalesce(r.rdb$system_flag, 0) = 0 order by 1")
                : QStringLiteral("select c.table_name from information_schema.columns c "
                                 "join information_schema.tables t on t.table_schema = c.table_schema "
                                 "and t.table_name = c.table_name where c.column_name = 'agency_linkno' "
                                 "and t.table_type = 'BASE TABLE' and c.table_schema = current_schema() order by 1");
        QString text;
        QStringList tables;
        for (const QVariantList &row : t->SelectRows(tablesSql))
            tables << row.value(0).toString();
        // The agency's own row is found by AgencyNo and not by the column the queries above look
        // for, so this table is added by hand and gets its own where clause below.
        tables << QStringLiteral("Agency");
        for (const QString &table : std::as_const(tables)) {
            const QString where = table == QLatin1String("Agency") ? QStringLiteral("AgencyNo") : QStringLiteral("Agency_LinkNo");
            text += table + QLatin1Char('\n');
            QStringList rows;
            // The rows come without an order by, so the server may return them in a different
            // order on the next read. They are gathered in a list first and sorted before they are
            // joined.
            for (const QVariantList &row : t->SelectRows(QStringLiteral("select * from %1 where %2 = 1").arg(table, where))) {
                QString line;
                for (const QVariant &v : row)
                    line += v.toString() + QLatin1Char('|');
                rows << line;
            }
            rows.sort();
            // The table's name goes in even when agency 1 has no row there: such a table gives its
            // name and an empty line. A first row that turns up in it later therefore changes the
            // text.
            text += rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        return text;
    }

    // Makes one text of all a call gives back, so the sweep has a single place to search. Args is
    // the call's own copy and is read again afterwards, which covers whatever the call writes back
    // into it. A failure counts as an answer too: its class and message could also quote a row.
    // Since the arguments are part of the text, one that held the marker would trip the search by
    // itself.
    static QString Answer(TTransportClient &Client, const QString &Method, TTransportValues Args)
    {
        QString text;
        try {
            const TTransportValue result = Client.Call(Method, Args);
            // A JSON document holds an array or an object at its top, so the single value is
            // wrapped in an array of one. The marker is plain ASCII letters, which JSON leaves as
            // they are, so it can be found in the result.
            text += QString::fromUtf8(QJsonDocument(QJsonArray{result.ToJson()}).toJson(QJsonDocument::Compact));
            for (const TTransportValue &v : Args)
                text += QString::fromUtf8(QJsonDocument(QJsonArray{v.ToJson()}).toJson(QJsonDocument::Compact));
        } catch (const Exception &e) {
            text += e.ClassName() + QLatin1Char(' ') + e.Message();
        }
        return text;
    }

    // For calls whose answer only helps to build later ones. A failure gives an empty text instead
    // of ending the test, since a class need not have GetParamsJSON or GetDataJSON; the builders
    // then use their fallbacks.
    static QString Ask(TTransportClient &Client, const QString &Method, const TTransportValues &Args = {})
    {
        try {
            return TextOf(Client.Call(Method, Args));
        } catch (const Exception &) {
            return QString();
        }
    }

    // Gives agency 1 one row in each of the main tables, with key 1 written by hand and not drawn.
    // A row is inserted after the rows it links to: invoice before booking, payment before its
    // line. The agencies and users have to exist already, because the last statement renames
    // agency 1's users.
    void Fill(TLoginFixture &f)
    {
        const QVariantMap m{{"M", kMarker}};
        const QDate day(2026, 1, 5);
        // A client and a vendor, their traveler, address and phone.
        f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (1, 1, :M)", m);
        // The one row here that belongs to agency 2, so it does not carry the marker. It is the
        // client the link tests use as kOwnClient.
        f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (2, 2, 'AGENCYTWO')");
        f.Exec("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, LastName) values (1, 1, :M, :M, :M)", m);
        f.Exec("insert into Address (AddressNo, Agency_LinkNo, Description) values (1, 1, :M)", m);
        f.Exec("insert into Communication (CommunicationNo, Agency_LinkNo, CommType_LinkNo, Description) "
               "values (1, 1, 1, :M)",
               m);
        f.Exec("insert into Activity (ActivityNo, Agency_LinkNo, UserName, Remarks) values (1, 1, 'A1', :M)", m);
        f.Exec("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, :M)", m);
        f.Exec("insert into Groups (GroupNo, Agency_LinkNo, Description) values (1, 1, :M)", m);
        f.Exec("insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Description) values (1, 1, :M)", m);
        // The books: an account, a journal entry, an invoice with its booking, a payment on it.
        f.Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
               "values (1, 1, :M, 'D', 'Y', 0)",
               m);
        f.Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, PostedByBranch) "
               "values (1, 1, 1, :D, :M, 'N')",
               {{"D", day}, {"M", kMarker}});
        // This row and the PayDtl row below carry no marker, so a read of them would not be
        // noticed by the text search. A change to them is, because both have an agency column and
        // so appear in Snapshot.
        f.Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, IndexNo) "
               "values (1, 1, 1, 1, 2500, 1)");
        f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
               "Client_LinkNo, IssueDate, Remarks) values (1, 1, 1, 1, 'S', 1, :D, :M)",
               {{"D", day}, {"M", kMarker}});
        f.Exec("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, SubmitTo_LinkCode, "
               "ClientPayStatus_LinkCode, PassengerName, Itinerary, ConfirmNo, StartingTicketNo) "
               "values (1, 1, 1, 1, 'S', 'O', :M, :M, '1', '1')",
               m);
        f.Exec("insert into PAYMENT (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayMethod_LinkNo, Amount, "
               "PaymentDate, Remarks) values (1, 1, 1, 2, 100, :D, :M)",
               {{"D", day}, {"M", kMarker}});
        f.Exec("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, Amount) "
               "values (1, 1, 1, 1, 1, 100)");
        f.Exec("insert into Payable (PayableNo, Agency_LinkNo, Remarks, PayeeName) values (1, 1, :M, :M)", m);
        f.Exec("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, Remarks) values (1, 1, :M)", m);
        // Agency 1's users: their names too.
        f.Exec("update UserProfile set UserName = :M where Agency_LinkNo = 1", m);
    }

private slots:
    void initTestCase()
    {
        // Done before the loop, so that the aliases added there go to the registry kept in the
        // temporary directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("AGENCY3"));
            // The order inside the loop matters: agencies come before their users, Grant needs the
            // key AddUser returned for ADMIN2, and Fill comes last since it works on agencies and
            // users already stored.
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::AddUser(*f, kAgencyOneUser, kRight, 1, 2);
            const qint64 admin2 = TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN2"), kRight, 2, 2);
            QList<std::pair<int, int>> every;
            for (int item : {5100, 5101, 5102, 5103})
                every << std::pair{item, 2};
            TThreeTierServer::Grant(*f, admin2, every, 2);
            // Both aliases lead to the same database, one for each agency. What separates the two
            // sides in these tests is therefore the server's own checks, not separate databases.
            m_agency1[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            m_agency2[int(e)] = TThreeTierServer::AddAlias(*f, 2);
            Fill(*f);
        }
        // Started after the loop, when the databases, users and aliases of all engines are in
        // place.
        m_server = std::make_unique<TThreeTierServer>();
    }

    void cleanupTestCase()
    {
        // The server goes first, then the pooled connections, then the databases, so that no
        // connection is still open on a database when its fixture is torn down.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    // Every class the server registers is in the catalogue, so the sweep
    // below reaches each of its methods.
    void everyRegisteredClassIsCatalogued()
    {
        const QStringList classes = VeskoAppServerDispatch::RegisteredClasses();
        // A floor for the count, since with an empty or cut-off list the loop below would pass
        // without having checked much.
        QVERIFY(classes.size() > 100);
        for (const QString &cls : classes)
            QVERIFY2(ClassOf(cls), qPrintable(cls));
    }

    // The pre-login list is the five calls above, no more.
    void preLoginListIsMinimal()
    {
        // Both lists are sorted, so the order of registration does not matter, but a name added,
        // dropped or listed twice still fails.
        QStringList listed = VeskoAppServerDispatch::PreLoginMethods();
        listed.sort();
        QStringList expected = kPreLogin;
        expected.sort();
        QCOMPARE(listed, expected);
    }

    void everyMethodRefusedBeforeLogin_data()
    {
        QTest::addColumn<QString>("method");
        // The names come from the running dispatcher and not from the catalogue, so a method gets
        // a row here even if no .cat file mentions it. The floor of 1000 guards against a list too
        // short to prove anything.
        const QStringList methods = m_server->Server().Dispatcher().Methods();
        QVERIFY(methods.size() > 1000);
        for (const QString &m : methods)
            if (!kPreLogin.contains(m))
                QTest::newRow(qPrintable(m)) << m;
    }
    // A connection that never logged in calls every published method, as
    // named and in other letter cases: each is refused as not logged in.
    void everyMethodRefusedBeforeLogin()
    {
        QFETCH(QString, method);
        // One connection serves all rows, which spares a new connect for each of the more than a
        // thousand methods. It is made anew only when there is none or its transport client is
        // gone. It must not log in anywhere, or the rows after that would no longer test what they
        // claim.
        static std::unique_ptr<TDMAppServerClient> connection;
        if (!connection || !connection->TransportClient()) {
            connection = std::make_unique<TDMAppServerClient>();
            connection->Connect(QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port()));
        }
        TTransportClient &client = *connection->TransportClient();
        // The same name in three spellings, for instance as listed, "tveskoappserver..." and
        // "TVESKOAPPSERVER...": a refusal that hung on the exact letters would show here.
        for (const QString &name : {method, method.toLower(), method.toUpper()}) {
            // Declared inside the loop so that the error of one spelling cannot stand in for the
            // next. A call that goes through leaves both texts empty and fails the comparison.
            QString errorClass, error;
            try {
                // The two arguments are the same for all methods and mostly do not fit the
                // signature. The expected error is nevertheless the login one, so the refusal has
                // to come before the arguments are looked at.
                client.Call(name, TTransportValues{TTransportValue::Text(QStringLiteral("1")), TTransportValue::Int64(kKey)});
            } catch (const Exception &e) {
                errorClass = e.ClassName();
                error = e.Message();
            }
            QCOMPARE(errorClass, QStringLiteral("EVeskoNotLoggedInException"));
            QCOMPARE(error, QStringLiteral("Not logged in"));
        }
    }

    // The login's own calls answer before login, and nothing else opens.
    void preLoginCallsAnswer()
    {
        // A connection of its own, so the answers do not depend on what the shared one in the test
        // above has been through.
        TDMAppServerClient connection;
        connection.Connect(QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port()));
        TTransportClient &client = *connection.TransportClient();
        QVERIFY(!client.Call(QStringLiteral("TVeskoAppServerMethods.GetVersionStr")).AsText().isEmpty());
        QVERIFY(client.Call(QStringLiteral("TVeskoAppServerMethods.GetAliasList")).AsText().contains(m_agency1[0]));
        // The names are close to the open ones on purpose of the check: GetAliasListJSON begins
        // with GetAliasList, so it would get through if the list were matched by prefix and not by
        // the whole name.
        for (const char *closed : {"TVeskoAppServerMethods.GetServerName", "TVeskoAppServerMethods.GetAliasListJSON",
                                   "TVeskoAppServerMethods.GetStatus", "TVeskoAppServerMethods.GetDBPath"}) {
            QString errorClass;
            try {
                client.Call(QString::fromLatin1(closed));
            } catch (const Exception &e) {
                errorClass = e.ClassName();
            }
            QVERIFY2(errorClass == QLatin1String("EVeskoNotLoggedInException"), closed);
        }
    }

    void otherAgencyGetsNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("cls");
        // The engine is the outer loop, so all classes of one engine run in a row and the Snapshot
        // handed on in m_before passes from class to class.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const QString &cls : VeskoAppServerDispatch::RegisteredClasses())
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), qPrintable(cls)) << e << cls;
    }
    // Agency 2's administrator calls every published method of the class
    // with agency 1's keys: nothing of agency 1's comes back, and agency 1's
    // rows read back as they were.
    void otherAgencyGetsNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, cls);
        const TCatalogueClass *c = ClassOf(cls);
        QVERIFY(c);
        // Each class gets a login of its own, so what the methods of one class do to their session
        // does not carry over to the next.
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        TTransportClient &client = *session->Connection.TransportClient();
        // Agency 1's rows as the last class left them, read once before the first.
        QString &before = m_before[int(engine)];
        if (before.isEmpty())
            before = Snapshot(engine);
        // Proves that the comparison has something to compare: without agency 1's rows in the
        // text, before and after would agree whatever the methods did.
        QVERIFY(before.contains(kMarker));

        const QString prefix = cls + QLatin1Char('.');
        TModuleShape shape;
        // The order follows from what each call needs: the parameters first, then a request built
        // from them, whose answer gives the columns for the delta. These calls are made as agency
        // 2, like the ones that are checked.
        shape.paramsJSON = Ask(client, prefix + QStringLiteral("GetParamsJSON"));
        shape.dataJSON = Ask(client, prefix + QStringLiteral("GetDataJSON"),
                             {TTransportValue::Text(RequestJSON(shape.paramsJSON))});
        const bool provider = Catalogue().AnswersProviderCalls(*c);
        if (provider) {
            const TTransportValue name = TTransportValue::Text(QStringLiteral("MainDataSetProvider"));
            shape.providerParams = Ask(client, prefix + QStringLiteral("AS_GetParams"), {name});
            shape.providerData = Ask(client, prefix + QStringLiteral("AS_GetRecords"),
                                     {name, TTransportValue::Text(RequestJSON(shape.providerParams))});
        }
        QList<std::pair<QString, TTransportValues>> calls;
        // The whole list of calls is built before the first one is made, so the arguments do not
        // depend on what an earlier method of the class changed.
        for (const TCatalogueMethod &m : Catalogue().AllMethods(*c)) {
            // Methods the catalogue marks as internal are left out of the sweep.
            if (m.internal)
                continue;
            calls << std::pair{m.name, ArgsFor(cls, m, shape, QString::number(kKey))};
            // Texts that are keys too: agency 1's user, numbers as texts.
            const TTransportValues named = ArgsFor(cls, m, shape, kAgencyOneUser);
            // A second call is worth making only where the text argument matters. A method taking
            // one Int64 gets {1} both times and is called once; one taking a plain text gets "1"
            // and then "CLERK1" and is called twice. The entry compared with is the one just
            // appended, so this has to follow it directly.
            if (named != calls.last().second)
                calls << std::pair{m.name, named};
        }
        if (provider)
            calls << ProviderCalls(shape);
        for (auto &[method, args] : calls) {
            const QString answer = Answer(client, prefix + method, args);
            // Upper and lower case are ignored, because a method may change the letters of a name
            // before it answers. The message is cut to 600 characters, as an answer can hold a
            // whole dataset.
            QVERIFY2(!answer.contains(kMarker, Qt::CaseInsensitive),
                     qPrintable(method + QStringLiteral(": ") + answer.left(600)));
        }
        // Read once after all calls of the class, so a difference names the class and not the
        // method. A failed comparison leaves the function before the text is handed on; the
        // classes after it are then still measured against the old text and can fail for the same
        // change, so look at the first failure.
        const QString after = Snapshot(engine);
        QCOMPARE(after, before);
        before = after;
    }

    // A payment import names a vendor of agency 1: refused, and no payment
    // of agency 2 points at agency 1's vendor, which its reports would show.
    void paymentImportRefusesAnotherAgencysVendor_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void paymentImportRefusesAnotherAgencysVendor()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        TTransportClient &client = *session->Connection.TransportClient();
        // Counted straight in the database and not through the session, so the figure does not
        // depend on what the server is willing to show agency 2.
        const QVariant before = F(engine).Value("select count(*) from Payment where Agency_LinkNo = 2");
        // The arguments go by position and their types have to stay as they are. The one that
        // matters is the second: kKey, the profile that belongs to agency 1.
        const TTransportValues args{TTransportValue::DateTime(QDateTime(QDate(2026, 1, 31), QTime(0, 0))),
                                    TTransportValue::Int64(kKey), TTransportValue::Int32(1), TTransportValue::Int64(100),
                                    TTransportValue::Int32(1), TTransportValue::Text(QStringLiteral("77")),
                                    TTransportValue::Text(QString()), TTransportValue::Int32(0), TTransportValue::Int64(0),
                                    TTransportValue::Int32(-1), TTransportValue::Int64(0), TTransportValue::Int64(0),
                                    TTransportValue::Int64(0), TTransportValue::Text(QString()), TTransportValue::Int64(0),
                                    TTransportValue::Int64(0), TTransportValue::Int32(0), TTransportValue::Text(QString())};
        QString error;
        try {
            client.Call(QStringLiteral("TdmServerPegasusNPCRec.ApplyPayment"), args);
        } catch (const Exception &e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("Vendor Not Found"));
        QCOMPARE(F(engine).Value("select count(*) from Payment where Agency_LinkNo = 2"), before);
        // Looks at the payments of both agencies, not just at the import. Agency 1's own payment
        // on its own profile has equal agency numbers and does not count, so the result has to be
        // 0.
        QCOMPARE(F(engine).Value("select count(*) from Payment p join Profile r on r.ProfileNo = p.Profile_LinkNo "
                                 "where p.Agency_LinkNo <> r.Agency_LinkNo")
                     .toInt(),
                 0);
    }

    // Agency 2's own books for the link saves, once per engine: its branch 1
    // (branch numbers are the agency's own), a vendor and an agent, and keys
    // drawn past the ones agency 1's rows were given by hand.
    void AgencyTwoBooks(TSqlEngine e)
    {
        // The flags last for the whole run, since the rows have fixed keys and a second insert
        // would clash with the first. Call this before Snapshot: the loop below also adds
        // reservation card rows for agency 1, and a Snapshot taken earlier would differ for that
        // reason alone.
        static bool made[2] = {false, false};
        if (made[int(e)])
            return;
        made[int(e)] = true;
        F(e).Exec("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 2, 'AGENCYTWO')");
        F(e).Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (22, 2, 'AGENCYTWO VENDOR')");
        F(e).Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (23, 2, 'AGENCYTWO AGENT')");
        F(e).Exec("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, LastName) "
                  "values (24, 2, 'AGENCYTWO', 'AGENCYTWO', 'AGENCYTWO')");
        F(e).Exec("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                  "values (:G, 2, 'AGENCYTWO', 10, 'Y')",
                  {{"G", kOwnGroup}});
        // A reservation card of each agency, with a reservation and its provider.
        for (const auto &[card, agency, client, vendor] :
             {std::array<qint64, 4>{kKey, 1, kKey, kKey}, std::array<qint64, 4>{kOwnCard, 2, kOwnClient, kOwnVendor}}) {
            // The first pass makes agency 1's set, with card, reservation, provider and passenger
            // all keyed 1 on client and vendor 1. The second makes agency 2's: card 30 for client
            // 2, reservation 31 with vendor 22, provider 32 and passenger 34.
            const qint64 reservation = agency == 1 ? kKey : kOwnReservation;
            const qint64 provider = agency == 1 ? kKey : kOwnProvider;
            // The client is also put in as the card's maker. Card 30 thus starts with maker 2,
            // which is neither 1 nor 23, so the card test can tell a saved change from the value
            // that was there before.
            F(e).Exec("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, CreateAgent_LinkNo) "
                      "values (:C, :A, :P, :P)",
                      {{"C", card}, {"A", agency}, {"P", client}});
            F(e).Exec("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo, Vendor_LinkNo) "
                      "values (:R, :A, :C, :V)",
                      {{"R", reservation}, {"A", agency}, {"C", card}, {"V", vendor}});
            F(e).Exec("insert into ResCardProvider (ProviderNo, Agency_LinkNo, Reservation_LinkNo) values (:P, :A, :R)",
                      {{"P", provider}, {"A", agency}, {"R", reservation}});
            F(e).Exec("insert into ResCardPassengers (ResCardPassengerNo, Agency_LinkNo, ResCard_LinkNo, PassName) "
                      "values (:P, :A, :C, 'ONE/PASSENGER')",
                      {{"P", agency == 1 ? kKey : kOwnCardPassenger}, {"A", agency}, {"C", card}});
        }
        // The hand-written keys lie between 1 and 34, so from 1000 on a drawn key cannot meet one
        // of them. Without this a drawn key could be 1, which would clash with agency 1's row or
        // be taken for it.
        for (const char *g : {"InvoiceNo_Generator", "BookingNo_Generator", "SegmentNo_Generator", "AgentBkgNo_Generator",
                              "TaxDetail_Gen", "PaymentNo_Generator", "PayDtlNo_Generator", "PayableNo_Generator",
                              "CityPairNo_Gen"})
            F(e).Exec(QStringLiteral("alter sequence %1 restart with 1000").arg(QLatin1String(g)));
    }

    // Agency 2's rows that name a row of agency 1 by a link: none may.
    int CrossAgencyLinks(TSqlEngine e)
    {
        // Each entry gives the table, its link column and the table the link points to. A new
        // target table needs an entry in the hash below as well, spelled the same way, because the
        // lookup of its key column is case-sensitive.
        static const char *const links[][3] = {
            {"Invoice", "Client_LinkNo", "Profile"},  {"Booking", "Vendor_LinkNo", "Profile"},
            {"Booking", "Invoice_LinkNo", "Invoice"}, {"AgentBkg", "Agent_LinkNo", "Profile"},
            {"AgentBkg", "Booking_LinkNo", "Booking"}, {"Payment", "Profile_LinkNo", "Profile"},
            {"PayDtl", "Invoice_LinkNo", "Invoice"},  {"PayDtl", "Booking_LinkNo", "Booking"},
            {"PayDtl", "Payment_LinkNo", "Payment"},  {"Payable", "Profile_LinkNo", "Profile"},
            {"Payable", "Payment_LinkNo", "Payment"},  {"Payable", "JERecord_LinkNo", "JE"},
            {"ClientAgent", "Agent_LinkNo", "Profile"},
            {"ProfilePassenger", "Profile_LinkNo", "Profile"}, {"ProfilePassenger", "Passenger_LinkNo", "Passenger"},
            {"Booking", "Reservation_LinkNo", "RESCARDRESERVATION"}, {"ResCard", "CreateAgent_LinkNo", "Profile"},
            {"ResCardSegment", "Provider_LinkNo", "ResCardProvider"},
            {"ResrvtnPassengers", "Reservation_LinkNo", "RESCARDRESERVATION"},
            {"ResrvtnPassengers", "ResCardPassenger_LinkNo", "ResCardPassengers"},
        };
        static const QHash<QString, QString> keys{{"Profile", "ProfileNo"},
                                                  {"Invoice", "InvoiceNo"},
                                                  {"Booking", "BookingNo"},
                                                  {"Payment", "PaymentNo"},
                                                  {"Passenger", "PassengerNo"},
                                                  {"JE", "JERecordNo"},
                                                  {"RESCARDRESERVATION", "ReservationNo"},
                                                  {"ResCardProvider", "ProviderNo"},
                                                  {"ResCardPassengers", "ResCardPassengerNo"}};
        int n = 0;
        for (const auto &l : links) {
            const QString target = QLatin1String(l[2]);
            // The first entry becomes: select count(*) from Invoice r join Profile t on
            // t.ProfileNo = r.Client_LinkNo where r.Agency_LinkNo = 2 and t.Agency_LinkNo <> 2.
            // The inner join leaves out empty links and links to a key no row has, such as vendor
            // 987654, which the saves are allowed to store.
            n += F(e).Value(QStringLiteral("select count(*) from %1 r join %2 t on t.%3 = r.%4 "
                                           "where r.Agency_LinkNo = 2 and t.Agency_LinkNo <> 2")
                                .arg(QLatin1String(l[0]), target, keys.value(target), QLatin1String(l[1])))
                     .toInt();
        }
        return n;
    }

    // Agency 2's rows of the tables the link saves write, counted.
    QString AgencyTwoCounts(TSqlEngine e)
    {
        // Gives a text like "Invoice=1 Booking=2 ...", so one comparison covers all the tables and
        // a failure shows which of them grew. It catches rows left behind by a refused save; a
        // changed value in a row does not alter it.
        QStringList counts;
        for (const char *t : {"Invoice", "Booking", "AgentBkg", "Segments", "Payment", "PayDtl", "Payable", "ClientAgent",
                              "ProfilePassenger"})
            counts << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(
                          F(e).Value(QStringLiteral("select count(*) from %1 where Agency_LinkNo = 2").arg(QLatin1String(t)))
                              .toInt());
        return counts.join(QLatin1Char(' '));
    }

    // A new invoice of agency 2 with two bookings, their segments and agent
    // rows, and a payment of the whole: one save through the older invoice
    // module. Returns the text the save raised (empty when it saved).
    static QString SaveNewInvoice(TThreeTierServer::TClient &Session, const TInvoiceLinks &L)
    {
        // All rows are built between StartTransaction and CommitTransaction. Whichever step
        // raises, the commit is skipped and the message returned, so callers need not know at
        // which step a link is refused.
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(&Session.Connection);
        try {
            inv->StartTransaction();
            qint64 recNo = 0, number = -1;
            inv->InsertInvoice(recNo, L.Client, QDateTime(QDate(2026, 6, 1), QTime()), 1, QStringLiteral("LNK001"),
                               QString(), QString(), -1, QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(),
                               QString(), -1, QString());
            // The key is replaced while the invoice has no bookings yet, so only the head row has
            // to be edited. With 0 the invoice keeps the key it got from InsertInvoice.
            if (L.InvoiceKey) {
                TClientDataSet &head = *inv->MainQueryDataset();
                head.Edit();
                head.FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(L.InvoiceKey);
                head.Post();
            }
            QList<qint64> bookings;
            for (int i = 1; i <= 2; ++i) {
                // Goes in as -1 and is used after the call as the booking's key: the segment, the
                // agent row and later the payment line link to it. The two bookings get the ticket
                // numbers 771 and 772.
                qint64 booking = -1;
                inv->InsertBookingBasic(booking, i, -1, L.Vendor, 50000, 0, 0, 5000, 1000, 1, 1,
                                        QStringLiteral("77%1").arg(i), QString(), QStringLiteral("A"),
                                        QStringLiteral("O"), QStringLiteral("O"));
                bookings << booking;
                inv->InsertSegment(1, -1, booking, QStringLiteral("AC"), QStringLiteral("CDG"), QDateTime(),
                                   QStringLiteral("X"), QStringLiteral("YUL"), QDateTime(), QString(),
                                   QStringLiteral("870"), 25000, QStringLiteral("Y"), QString(), 3400, QString(),
                                   QString());
                inv->InsertAgentBkg(-1, booking, 1, L.Agent, QDateTime(), QString(), 500, 1000, QStringLiteral("I"),
                                    QString());
            }
            // The payment is 100000, the sum of the two lines of 50000 made below, one for each
            // booking. Keep the amounts in step when changing the number of bookings.
            const qint64 pay = inv->InsertPay(0, 100000, 1, QDateTime(QDate(2026, 6, 1), QTime()), 3, L.Payer,
                                              QString(), QString(), QString(), QStringLiteral("C"), QString(), 1);
            // By default each line pays its own booking of the new invoice, passed as -1. With
            // PaidBooking set to 1, both lines name agency 1's booking 1 instead.
            for (qint64 booking : bookings)
                inv->InsertPayDtl(pay, L.PaidInvoice ? L.PaidInvoice : -1, L.PaidBooking ? L.PaidBooking : booking,
                                  50000, QStringLiteral("C"));
            inv->CommitTransaction();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }

    void savesLinkOnlyTheirAgencysRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TInvoiceLinks>("links");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // One text serves the client, vendor, agent and payer cases, because all four links
            // point to Profile: "Profile 1 Not Found".
            const QString profileOne = QStringLiteral("Profile %1 Not Found").arg(kKey);
            TInvoiceLinks own;
            QTest::addRow("%s own rows, branch 1 its own", n.constData()) << e << own << QString();
            // The copy is set back to own before each further case, so a link changed for one row
            // does not stay in the next.
            TInvoiceLinks l = own;
            l.Client = kKey;
            QTest::addRow("%s agency 1's client", n.constData()) << e << l << profileOne;
            l = own;
            l.Vendor = kKey;
            QTest::addRow("%s bookings of agency 1's vendor", n.constData()) << e << l << profileOne;
            l = own;
            l.Agent = kKey;
            QTest::addRow("%s agent rows of agency 1's agent", n.constData()) << e << l << profileOne;
            l = own;
            l.Payer = kKey;
            QTest::addRow("%s payment by agency 1's client", n.constData()) << e << l << profileOne;
            l = own;
            // Both links are changed here and the refusal has to name the invoice. The case after
            // it changes the booking alone, so that the booking's own check is reached and named.
            l.PaidInvoice = kKey;
            l.PaidBooking = kKey;
            QTest::addRow("%s payment lines on agency 1's invoice", n.constData())
                << e << l << QStringLiteral("Invoice %1 Not Found").arg(kKey);
            l = own;
            l.PaidBooking = kKey;
            QTest::addRow("%s payment lines on agency 1's booking", n.constData())
                << e << l << QStringLiteral("Booking %1 Not Found").arg(kKey);
            l = own;
            // No profile has this key, so the link points into no agency and the save has to go
            // through: the empty refusal text stands for success.
            l.Vendor = 987654;
            QTest::addRow("%s a vendor no agency has", n.constData()) << e << l << QString();
            l = own;
            // Far above the keys the generators reach after their restart at 1000. The refusal is
            // about the key itself and not about a link, hence the different text.
            l.InvoiceKey = 5000000;
            QTest::addRow("%s its invoice keyed ahead of the generator", n.constData())
                << e << l << QStringLiteral("Invalid Record Number");
        }
    }
    // Agency 2's administrator saves a new invoice with its bookings, agent
    // rows and payment in one save, linking agency 1's records: refused by
    // the text a record not found gives, nothing of the save kept, agency 1's
    // rows unchanged. Linking its own records (or none stored) it saves.
    void savesLinkOnlyTheirAgencysRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TInvoiceLinks, links);
        QFETCH(QString, refusal);
        // Comes before the Snapshot and the counts, because on its first run it adds rows for both
        // agencies.
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        const QString before = Snapshot(engine);
        const QString counts = AgencyTwoCounts(engine);
        const QString error = SaveNewInvoice(*session, links);
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            // Earlier cases left invoices with the same locator. Keys are drawn in rising order,
            // so the highest one is that of the save just made.
            const QVariant invoice = F(engine).Value(
                "select max(InvoiceNo) from Invoice where Agency_LinkNo = 2 and RecordLocator = 'LNK001'");
            // Count and branch in one text: one row with branch 1 gives "1/1". Branch number 1
            // exists in both agencies, so this also shows that agency 2's own branch 1 is not
            // mistaken for a foreign row.
            QCOMPARE(F(engine).Value("select count(*) || '/' || min(Branch_LinkNo) from Invoice where InvoiceNo = :I",
                                     {{"I", invoice}})
                         .toString(),
                     QStringLiteral("1/1"));
            QCOMPARE(F(engine).Value("select count(*) from Booking where Invoice_LinkNo = :I and Agency_LinkNo = 2",
                                     {{"I", invoice}})
                         .toInt(),
                     2);
            // The join demands that each payment line's booking belongs to the same invoice as the
            // line, so two lines merely stored with some booking would not do.
            QCOMPARE(F(engine).Value("select count(*) from PayDtl d join Booking b on b.BookingNo = d.Booking_LinkNo "
                                     "where d.Invoice_LinkNo = :I and b.Invoice_LinkNo = :I and d.Agency_LinkNo = 2",
                                     {{"I", invoice}})
                         .toInt(),
                     2);
        } else {
            // Only the refusal has to occur in the message; words the server puts around it do not
            // matter. Equal counts then show that no part of the save was kept, not even the rows
            // built before the refused link.
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QCOMPARE(AgencyTwoCounts(engine), counts);
        }
        QCOMPARE(Snapshot(engine), before);
        QCOMPARE(CrossAgencyLinks(engine), 0);
    }

    void laterSavesAskAgainForLinksNoRowHad_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // One session saves invoice after invoice. Its own client and vendor,
    // found once, keep saving; a vendor key no row had passes a save, and
    // when agency 1 holds a row of that key the next save is refused and
    // keeps nothing.
    void laterSavesAskAgainForLinksNoRowHad()
    {
        QFETCH(TSqlEngine, engine);
        // Must differ from the 987654 used elsewhere. Bookings of agency 2 that name 987654 stay
        // in the database, and a profile of agency 1 stored under that key would turn them into
        // links across agencies.
        constexpr qint64 kLateKey = 987655;
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        TInvoiceLinks own;
        // The same save twice in one session: the second one meets links the session has already
        // been allowed, and has to pass as well.
        QCOMPARE(SaveNewInvoice(*session, own), QString());
        QCOMPARE(SaveNewInvoice(*session, own), QString());
        TInvoiceLinks late = own;
        late.Vendor = kLateKey;
        QCOMPARE(SaveNewInvoice(*session, late), QString());
        // Written straight into the database, past the server, so the session gets no word that
        // the key has come to belong to agency 1.
        F(engine).Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (:K, 1, 'AGENCYONE LATE')",
                       {{"K", kLateKey}});
        const QString counts = AgencyTwoCounts(engine);
        const QString error = SaveNewInvoice(*session, late);
        // The tidying comes before the checks, because a failed check leaves the function at once.
        // The bookings of the third save still name the late key, so they are moved to agency 2's
        // own vendor before the profile is deleted. Neither step alters the counts compared below.
        F(engine).Exec("update Booking set Vendor_LinkNo = :V where Vendor_LinkNo = :K and Agency_LinkNo = 2",
                       {{"V", kOwnVendor}, {"K", kLateKey}});
        F(engine).Exec("delete from Profile where ProfileNo = :K", {{"K", kLateKey}});
        QVERIFY2(error.contains(QStringLiteral("Profile %1 Not Found").arg(kLateKey)), qPrintable(error));
        QCOMPARE(AgencyTwoCounts(engine), counts);
        // The session must still be usable after a refusal, for a save whose links are its own.
        QCOMPARE(SaveNewInvoice(*session, own), QString());
        QCOMPARE(CrossAgencyLinks(engine), 0);
    }

    void changedRowsLinkOnlyTheirAgencysRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::addRow("%s vendor of agency 1", n.constData())
                << e << "vendor_LinkNo" << kKey << QStringLiteral("Profile %1 Not Found").arg(kKey);
            QTest::addRow("%s its own vendor", n.constData()) << e << "vendor_LinkNo" << kOwnVendor << QString();
            QTest::addRow("%s reservation of agency 1", n.constData())
                << e << "reservation_LinkNo" << kKey << QStringLiteral("Reservation %1 Not Found").arg(kKey);
            QTest::addRow("%s its own reservation", n.constData())
                << e << "reservation_LinkNo" << kOwnReservation << QString();
        }
    }
    // A stored booking of agency 2, changed through the newer invoice module
    // to name agency 1's vendor: refused, the booking unchanged.
    void changedRowsLinkOnlyTheirAgencysRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, column);
        QFETCH(qint64, key);
        QFETCH(QString, refusal);
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        TInvoiceLinks own;
        // The stored bookings start with a vendor that is neither 1 nor 22. With the default
        // vendor 22 the case "its own vendor" would find 22 in the row without any change having
        // been saved.
        own.Vendor = 987654;
        QCOMPARE(SaveNewInvoice(*session, own), QString());
        const qint64 invoice =
            F(engine).Value("select max(InvoiceNo) from Invoice where Agency_LinkNo = 2").toLongLong();
        // Ends in "order by BookingNo" with the direction left open; the lambda below appends it.
        // The column's name is also used to find the field in the client dataset.
        const QString bookingsSql =
            QStringLiteral("select %1 from Booking where Agency_LinkNo = 2 and BookingNo in "
                           "(select BookingNo from Booking where Invoice_LinkNo = %2) order by BookingNo")
                .arg(column)
                .arg(invoice);
        auto texts = [&] {
            QStringList t;
            // Value gives one value per query, so the two bookings are read from both ends:
            // ascending for the first, descending for the last. The start is "987654,987654" for
            // the vendor column, and after a kept change one of the two is 22.
            for (int i = 0; i < 2; ++i)
                t << F(engine).Value(bookingsSql + QStringLiteral(" %1").arg(i == 0 ? "asc" : "desc")).toString();
            return t.join(QLatin1Char(','));
        };
        const QString stored = texts();
        const QString before = Snapshot(engine);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(&session->Connection);
        QCOMPARE(inv->LoadInvoice(invoice, false), invoice);
        TClientDataSet &b = inv->BookingCDS();
        // Only one of the two bookings is changed. A refused save has to leave the pair as stored,
        // which the comparison with the earlier text checks for both.
        b.First();
        b.Edit();
        b.FieldByName(column)->SetAsLargeInt(key);
        b.Post();
        QString error;
        try {
            inv->ApplyUpdates(QStringLiteral("Invoice"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY2(texts().contains(QString::number(key)), qPrintable(texts()));
        } else {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QCOMPARE(texts(), stored);
        }
        QCOMPARE(Snapshot(engine), before);
        QCOMPARE(CrossAgencyLinks(engine), 0);
    }

    void payablesLinkOnlyTheirAgencysRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The five cases run for a new row and for a change to a stored one, since the server
            // has to check the link on an insert and on an update alike.
            for (const bool modify : {false, true}) {
                const char *kind = modify ? "changed" : "new";
                QTest::addRow("%s %s row, agency 1's profile", n.constData(), kind)
                    << e << "Profile_LinkNo" << kKey << modify << QStringLiteral("Profile %1 Not Found").arg(kKey);
                QTest::addRow("%s %s row, agency 1's payment", n.constData(), kind)
                    << e << "Payment_LinkNo" << kKey << modify << QStringLiteral("Payment %1 Not Found").arg(kKey);
                QTest::addRow("%s %s row, agency 1's journal entry", n.constData(), kind)
                    << e << "JERecord_LinkNo" << kKey << modify << QStringLiteral("Journal Entry %1 Not Found").arg(kKey);
                QTest::addRow("%s %s row, no such profile", n.constData(), kind)
                    << e << "Profile_LinkNo" << qint64(987654) << modify << QString();
                QTest::addRow("%s %s row, its own profile", n.constData(), kind)
                    << e << "Profile_LinkNo" << kOwnClient << modify << QString();
            }
        }
    }
    // Agency 2's administrator saves a payable through the generic rows of
    // a save, naming agency 1's profile or payment: refused by name, and
    // nothing of agency 2 points at agency 1's rows.
    void payablesLinkOnlyTheirAgencysRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, column);
        QFETCH(qint64, key);
        QFETCH(bool, modify);
        QFETCH(QString, refusal);
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        const QString before = Snapshot(engine);
        auto payables = TDMBaseLocalDatasnap::Create<TDMLocalPayableSave>(&session->Connection);
        qint64 payable = 0;
        QVariant stored;
        if (modify) {
            // The key grows with the table, so no two cases share one: with 3 payables stored it
            // is 903. It stays below 1000, where the generator begins, as long as the table holds
            // fewer than 100 rows.
            payable = 900 + F(engine).Value("select count(*) from Payable").toLongLong();
            F(engine).Exec("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Remarks) "
                           "values (:N, 2, 1, 'AGENCYTWO')",
                           {{"N", payable}});
            payables->LoadRecord(payable, QStringLiteral("recNo"), false);
            QCOMPARE(payables->GetMainQueryDataset()->RecordCount(), 1);
            payables->GetMainQueryDataset()->Edit();
        } else {
            // For a new row LoadRecord is given -2 and returns the key, which is then written into
            // PayableNo. The row accepts values right away, so unlike the branch above there is no
            // call to Edit.
            payable = payables->LoadRecord(-2, QStringLiteral("recNo"), false);
            TClientDataSet &row = *payables->GetMainQueryDataset();
            row.FieldByName(QStringLiteral("PayableNo"))->SetAsLargeInt(payable);
            row.FieldByName(QStringLiteral("PayableStatus_LinkNo"))->SetAsInteger(1);
            row.FieldByName(QStringLiteral("Remarks"))->SetAsString(QStringLiteral("AGENCYTWO"));
        }
        TClientDataSet &row = *payables->GetMainQueryDataset();
        row.FieldByName(column)->SetAsLargeInt(key);
        row.Post();
        QString error;
        try {
            payables->ApplyUpdates(QStringLiteral("Payable"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Read from the database by key and agency. After a refused insert there is no row and the
        // value is null; after a refused change the row is there with its old value. The check
        // below accepts either, but not the foreign key.
        const QVariant saved = F(engine).Value(
            QStringLiteral("select %1 from Payable where PayableNo = :N and Agency_LinkNo = 2").arg(column),
            {{"N", payable}});
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            QCOMPARE(saved.toLongLong(), key);
        } else {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(saved.isNull() || saved.toLongLong() != key);
        }
        QCOMPARE(Snapshot(engine), before);
        QCOMPARE(CrossAgencyLinks(engine), 0);
    }

    void profileRowsLinkOnlyTheirAgencysRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<qint64>("linked");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::addRow("%s agent row naming agency 1's agent", n.constData())
                << e << "agent" << kOwnClient << kKey << QStringLiteral("Profile %1 Not Found").arg(kKey);
            QTest::addRow("%s agent row naming its own agent", n.constData())
                << e << "agent" << kOwnClient << kOwnAgent << QString();
            QTest::addRow("%s agency 1's traveler on its profile", n.constData())
                << e << "traveler" << kOwnClient << kKey << QStringLiteral("Passenger %1 Not Found").arg(kKey);
            QTest::addRow("%s its traveler on agency 1's profile", n.constData())
                << e << "traveler" << kKey << kOwnTraveler << QStringLiteral("Profile %1 Not Found").arg(kKey);
            QTest::addRow("%s its traveler on its profile", n.constData())
                << e << "traveler" << kOwnClient << kOwnTraveler << QString();
        }
    }
    // Agency 2's administrator gives its client an agent row, or links a
    // traveler to a profile, through the profile module: naming agency 1's
    // agent, traveler or profile is refused and nothing is kept.
    void profileRowsLinkOnlyTheirAgencysRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, row);
        QFETCH(qint64, profile);
        QFETCH(qint64, linked);
        QFETCH(QString, refusal);
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        const QString before = Snapshot(engine);
        const QString counts = AgencyTwoCounts(engine);
        QString error;
        try {
            // The two kinds of row take different ways to the server: the agent row is added to
            // the loaded profile and sent as a delta, the traveler link is a single method call
            // with both keys. A refusal from either ends in the same catch.
            if (row == u"agent") {
                auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewProfile>(&session->Connection);
                QCOMPARE(dm->LoadProfile(profile, false), profile);
                TClientDataSet &agents = dm->ProfileAgentCDS();
                agents.Append();
                agents.FieldByName(QStringLiteral("agent_LinkNo"))->SetAsLargeInt(linked);
                agents.Post();
                dm->ApplyUpdates(QStringLiteral("Profile"));
            } else {
                session->Connection.TransportClient()->Call(
                    QStringLiteral("TdmServerNewProfile.SilentLinkProfilePassenger"),
                    {TTransportValue::Int32(qint32(profile)), TTransportValue::Int32(qint32(linked))});
            }
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Counts the exact pair of the case, for instance client 2 with agent 23. An accepted case
        // expects exactly one such row, so no earlier test may store the same pair.
        const QString sql = row == u"agent"
                                ? QStringLiteral("select count(*) from ClientAgent where Client_LinkNo = :P and "
                                                 "Agent_LinkNo = :L and Agency_LinkNo = 2")
                                : QStringLiteral("select count(*) from ProfilePassenger where Profile_LinkNo = :P and "
                                                 "Passenger_LinkNo = :L and Agency_LinkNo = 2");
        const int kept = F(engine).Value(sql, {{"P", profile}, {"L", linked}}).toInt();
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            QCOMPARE(kept, 1);
        } else {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QCOMPARE(kept, 0);
            QCOMPARE(AgencyTwoCounts(engine), counts);
        }
        QCOMPARE(Snapshot(engine), before);
        QCOMPARE(CrossAgencyLinks(engine), 0);
    }

    // A save that links its own rows keeps the one row it wrote; one naming
    // another agency's row raises the refusal and keeps none.
    static void ExpectRefusedOrKept(const QString &Error, const QString &Refusal, int Kept)
    {
        // A failed check in here returns from this helper and not from the test that called it, so
        // the test's own Snapshot comparison still runs. Standing among the private slots does not
        // make it a test: Qt Test runs only slots without parameters.
        if (Refusal.isEmpty()) {
            QCOMPARE(Error, QString());
            QCOMPARE(Kept, 1);
        } else {
            QVERIFY2(Error.contains(Refusal), qPrintable(Error));
            QCOMPARE(Kept, 0);
        }
    }

    void resCardRowsLinkOnlyTheirAgencysRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("linked");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QString profileOne = QStringLiteral("Profile %1 Not Found").arg(kKey);
            QTest::addRow("%s card made by agency 1's agent", n.constData()) << e << "card" << kKey << profileOne;
            QTest::addRow("%s card made by its own agent", n.constData()) << e << "card" << kOwnAgent << QString();
            QTest::addRow("%s segment of agency 1's provider", n.constData())
                << e << "segment" << kKey << QStringLiteral("Provider %1 Not Found").arg(kKey);
            QTest::addRow("%s segment of its own provider", n.constData()) << e << "segment" << kOwnProvider << QString();
            QTest::addRow("%s passenger on agency 1's reservation", n.constData())
                << e << "passenger" << kKey << QStringLiteral("Reservation %1 Not Found").arg(kKey);
            QTest::addRow("%s passenger on its own reservation", n.constData())
                << e << "passenger" << kOwnReservation << QString();
            QTest::addRow("%s reservation passenger who is agency 1's", n.constData())
                << e << "card passenger" << kKey << QStringLiteral("Res Card Passenger %1 Not Found").arg(kKey);
            // Has to stay after the case of the passenger on its own reservation. This one also
            // stores a row on reservation 31; if it ran first, that other case would count two
            // rows on the reservation and not one.
            QTest::addRow("%s reservation passenger of its own card", n.constData())
                << e << "card passenger" << kOwnCardPassenger << QString();
        }
    }
    // Agency 2's administrator saves its reservation card naming agency 1's
    // agent as the card's maker, or adds a segment or a reservation
    // passenger naming agency 1's provider or reservation: refused by name,
    // nothing kept.
    void resCardRowsLinkOnlyTheirAgencysRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, row);
        QFETCH(qint64, linked);
        QFETCH(QString, refusal);
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        const QString before = Snapshot(engine);
        auto card = TDMBaseLocalDatasnap::Create<TDMLocalNewResCard>(&session->Connection);
        card->LoadRecord(kOwnCard, QStringLiteral("recNo"), false);
        // Makes sure the card was loaded, since the three branches below change it or add rows
        // under it.
        QCOMPARE(card->MainQueryDataset()->RecordCount(), 1);
        QString sql;
        if (row == u"card") {
            TClientDataSet &c = *card->MainQueryDataset();
            c.Edit();
            c.FieldByName(QStringLiteral("createAgent_LinkNo"))->SetAsLargeInt(linked);
            c.Post();
            // The card's number is put into the text while :L stays open; the query after the save
            // binds linked to it in all three branches. Card 30 started with maker 2, so a count
            // of 1 means the new maker was stored.
            sql = QStringLiteral("select count(*) from ResCard where ResCardNo = %1 and CreateAgent_LinkNo = :L")
                      .arg(kOwnCard);
        } else if (row == u"segment") {
            TClientDataSet &s = card->cdsProvItin();
            s.Append();
            s.FieldByName(QStringLiteral("resCardSegmentNo"))->SetAsLargeInt(card->RecNoIndex());
            s.FieldByName(QStringLiteral("provider_LinkNo"))->SetAsLargeInt(linked);
            s.FieldByName(QStringLiteral("startCity"))->SetAsString(QStringLiteral("YUL"));
            s.Post();
            sql = QStringLiteral("select count(*) from ResCardSegment where Provider_LinkNo = :L and Agency_LinkNo = 2");
        } else {
            // A passenger of a reservation: the reservation named, or one of
            // the card's passengers named on its own reservation.
            const bool ofCard = row == u"card passenger";
            TClientDataSet &p = card->cdsResvtnPass();
            p.Append();
            p.FieldByName(QStringLiteral("resrvtnPassengerNo"))->SetAsLargeInt(card->RecNoIndex());
            // When the passenger is the link under test, the reservation is agency 2's own, so a
            // refusal can only be about the passenger. Otherwise the reservation is the link under
            // test and no card passenger is named.
            p.FieldByName(QStringLiteral("reservation_LinkNo"))->SetAsLargeInt(ofCard ? kOwnReservation : linked);
            if (ofCard)
                p.FieldByName(QStringLiteral("resCardPassenger_LinkNo"))->SetAsLargeInt(linked);
            p.Post();
            // The counted column is the one that received linked: the card passenger's or the
            // reservation's.
            sql = QStringLiteral("select count(*) from ResrvtnPassengers where %1 = :L and Agency_LinkNo = 2")
                      .arg(ofCard ? QStringLiteral("ResCardPassenger_LinkNo") : QStringLiteral("Reservation_LinkNo"));
        }
        QString error;
        try {
            card->ApplyUpdates(QStringLiteral("ResCard"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        const int kept = F(engine).Value(sql, {{"L", linked}}).toInt();
        ExpectRefusedOrKept(error, refusal, kept);
        QCOMPARE(Snapshot(engine), before);
        QCOMPARE(CrossAgencyLinks(engine), 0);
    }

    void groupMembersJoinOnlyTheirAgencysGroups_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::addRow("%s agency 1's group", n.constData())
                << e << kKey << QStringLiteral("Group %1 Not Found").arg(kKey);
            QTest::addRow("%s its own group", n.constData()) << e << kOwnGroup << QString();
        }
    }
    // Agency 2's administrator adds its branch to a group through the
    // group window's module, the member row naming agency 1's group:
    // refused by name, no member kept.
    void groupMembersJoinOnlyTheirAgencysGroups()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, group);
        QFETCH(QString, refusal);
        AgencyTwoBooks(engine);
        // Clears what earlier tests or cases stored, so the count after the save is due to this
        // save alone. Only agency 2's rows go, and this happens before the Snapshot of agency 1's.
        F(engine).Exec("delete from BranchGroups where Agency_LinkNo = 2");
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        const QString before = Snapshot(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewGroup>(&session->Connection);
        dm->PrepareQuery();
        dm->RunQuery();
        TClientDataSet &groups = *dm->MainQueryDataset();
        // Expects the group AgencyTwoBooks made and no other. A second group of agency 2 that this
        // query finds would fail here, and so would agency 1's.
        QCOMPARE(groups.RecordCount(), 1);
        TClientDataSet &members = dm->BranchGroupsCDS();
        members.Append();
        members.FieldByName(QStringLiteral("Groups_LinkNo"))->SetAsLargeInt(group);
        // Agency 2 has a branch 1 of its own, so the group is the only link of this row that can
        // be foreign.
        members.FieldByName(QStringLiteral("Branch_LinkNo"))->SetAsInteger(1);
        members.Post();
        QString error;
        try {
            dm->ApplyUpdates(QStringLiteral("Groups"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        const int kept = F(engine).Value("select count(*) from BranchGroups where Groups_LinkNo = :G and "
                                         "Agency_LinkNo = 2",
                                         {{"G", group}})
                             .toInt();
        ExpectRefusedOrKept(error, refusal, kept);
        QCOMPARE(Snapshot(engine), before);
    }

    void newRowsTakeOnlyKeysTheirSessionDrew_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QString refused = QStringLiteral("Invalid Record Number");
            QTest::addRow("%s a key its session drew", n.constData()) << e << "drawn" << QString();
            QTest::addRow("%s no key: drawn on saving", n.constData()) << e << "none" << QString();
            QTest::addRow("%s a key ahead of the generator", n.constData()) << e << "ahead" << refused;
            QTest::addRow("%s a key another session drew", n.constData()) << e << "other session" << refused;
            QTest::addRow("%s agency 1's stored key", n.constData()) << e << "agency 1" << refused;
        }
    }
    // Agency 2's administrator saves a new payable through the generic rows
    // of a save with a key of its choosing: only a key its own session drew
    // (or none, drawn on saving) is taken; any other is refused and nothing
    // is written, so no agency takes keys ahead of the generator all share
    // or a key another session holds.
    void newRowsTakeOnlyKeysTheirSessionDrew()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, key);
        QFETCH(QString, refusal);
        AgencyTwoBooks(engine);
        auto session = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
        const QString before = Snapshot(engine);
        auto payables = TDMBaseLocalDatasnap::Create<TDMLocalPayableSave>(&session->Connection);
        // This key is drawn in all cases, also when another one is sent afterwards. It is what
        // "ahead" is reckoned from and what the key of the other session is compared with.
        const qint64 drawn = payables->LoadRecord(-2, QStringLiteral("recNo"), false);
        qint64 payable = drawn;
        if (key == u"none") {
            // A negative key stands for none. Which key the saved row gets is not known
            // beforehand, so the check further down asks only for a positive one.
            payable = -7;
        } else if (key == u"ahead") {
            payable = drawn + 100000;
        } else if (key == u"other session") {
            // The second login uses the same user and the same agency, so the refusal shows that a
            // drawn key belongs to the session and not to the user.
            auto other = m_server->LogIn(m_agency2[int(engine)], QStringLiteral("ADMIN2"), kRight);
            auto theirs = TDMBaseLocalDatasnap::Create<TDMLocalPayableSave>(&other->Connection);
            payable = theirs->LoadRecord(-2, QStringLiteral("recNo"), false);
            QVERIFY(payable != drawn);
        } else if (key == u"agency 1") {
            payable = kKey;
        }
        // The test's data tag makes the text different for each case, so the query after the save
        // finds this case's row even when it was stored under an unexpected key.
        const QString remarks = QStringLiteral("KEY %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        TClientDataSet &row = *payables->GetMainQueryDataset();
        row.FieldByName(QStringLiteral("PayableNo"))->SetAsLargeInt(payable);
        row.FieldByName(QStringLiteral("PayableStatus_LinkNo"))->SetAsInteger(1);
        row.FieldByName(QStringLiteral("Remarks"))->SetAsString(remarks);
        row.Post();
        QString error;
        try {
            payables->ApplyUpdates(QStringLiteral("Payable"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Count and key in one text. A save that kept key 1005 gives "1/1005"; a refused one gives
        // "0/0", since coalesce turns the missing maximum into 0. Without it the whole text would
        // be null.
        const QString saved =
            F(engine).Value("select count(*) || '/' || coalesce(max(PayableNo), 0) from Payable where Remarks = :R",
                            {{"R", remarks}})
                .toString();
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            if (payable > 0)
                QCOMPARE(saved, QStringLiteral("1/%1").arg(payable));
            else
                QVERIFY2(saved.startsWith(QLatin1String("1/")) && saved.mid(2).toLongLong() > 0, qPrintable(saved));
        } else {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QCOMPARE(saved, QStringLiteral("0/0"));
        }
        // Matters most for the case with agency 1's key: payable 1 has to be as it was, not
        // overwritten by the row sent under its number.
        QCOMPARE(Snapshot(engine), before);
    }

    // The same sweep leaves agency 1's own users at work: its clerk still
    // reads its client.
    void agencyOneStillServed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // The counterpart of the sweep. A server that answered nobody would also never show the marker
    // to agency 2, so here agency 1's user has to see it. Answer returns error texts as well, so a
    // refused call fails for want of the marker and prints its message.
    void agencyOneStillServed()
    {
        QFETCH(TSqlEngine, engine);
        auto session = m_server->LogIn(m_agency1[int(engine)], kAgencyOneUser, kRight);
        TTransportClient &client = *session->Connection.TransportClient();
        const QString answer = Answer(client, QStringLiteral("TdmServerUserProfile.GetDataJSON"),
                                      {TTransportValue::Text(QString())});
        QVERIFY2(answer.contains(kMarker), qPrintable(answer.left(600)));
    }
};

// Runs the tests with a core application and no GUI. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_AppServerAgency)
#include "tst_AppServerAgency.moc"
