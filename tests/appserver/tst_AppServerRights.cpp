/*
 * Holds the server's table of rights against a second, hand-written table, first as data and then
 * by real calls over the transport. The expected rules are parsed from ServerRightsExpected, the
 * list of remote methods comes from catalogue files, and ExpectedOf joins the two into one rule a
 * call. Allowed then predicts from a user's level, authorization and disabled menus whether the
 * server must serve or refuse it. initTestCase builds three agencies on each database engine
 * before it starts one server; the tests share that server, the logged-in sessions and the marked
 * rows of agency 1. Snapshots of the tables before and after a refused call show that it changed
 * nothing.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ProxyCatalogue.h"
#include "ServerRightsExpected.h"
#include "appserver/core/TServerRights.h"
#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "foundation/datasetjson/TransportValues.h"
#include "platform/dataset/Params.h"
#include "platform/transport/TTransportClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>

namespace
{
// What agency 1's rows carry, so any answer that holds one shows it.
const QString kMarker = QStringLiteral("AGENCYONE");

using TArea = TServerRights::TArea;
using TNeed = TServerRights::TNeed;

// A call of the remote surface: a server class and one of its methods with
// its parameter types, from the catalogue.
struct TCall
{
    // The part before the dot in a remote call, and the key into the written-out table.
    QString cls;
    TCatalogueMethod method;
};

// The files are parsed once, on first use, and the same object is handed out for the rest of the
// run. They are read in name order, so the calls, and the test rows made from them, come in the
// same order each time.
const TProxyCatalogue &Catalogue()
{
    static const TProxyCatalogue catalogue = [] {
        TProxyCatalogue c;
        const QDir dir(QStringLiteral(VESKO_CATALOGUE_DIR));
        for (const QString &f : dir.entryList({QStringLiteral("*.cat")}, QDir::Files, QDir::Name))
            c.ParseFile(dir.filePath(f));
        return c;
    }();
    return catalogue;
}

// What a call asks for, as written out for the test.
struct TExpected
{
    // Both words stay text so that they can be compared with kAreaNames and kNeedNames. An empty
    // need means that no rule was found, which differs from "nothing", a rule that asks for no
    // right.
    QString area; // invoice payment profile ledger setup manager administrator none
    QString need; // nothing lookup view change remove close
    // One enabled item of the list is enough to open the call; an empty list means that the menu
    // plays no part.
    QList<int> menus;
    // When set, the user needs authorization 0 or 2 on top of the level that the area asks for.
    bool managerToo = false;
};

// One line of the written-out table, holding what its methods share and the exceptions among them.
struct TExpectedClass
{
    // "view" in reads makes the inherited reads of the class need the view level; with another
    // word they are lookups, open to each user.
    QString area, reads;
    QList<int> menus;
    bool managerToo = false;
    // An entry here wins over the rule that the method's name would get from FamilyNeeds.
    QHash<QString, std::pair<QString, QString>> own; // method: need, area
};

// Parses the table once into a hash by class name. As an illustration, the line
// "X|ledger+manager|view|51,121|Foo=change Bar=view@invoice" gives class X the area ledger,
// managerToo, reads "view" and menus 51 and 121. Foo then needs change in ledger, and Bar needs
// view in invoice.
const QHash<QString, TExpectedClass> &ExpectedClasses()
{
    static const QHash<QString, TExpectedClass> classes = [] {
        QHash<QString, TExpectedClass> h;
        for (const char *line : ServerRightsExpected::kLines) {
            // A line must have five fields. Empty ones are kept by this split, so a class without
            // menus or own methods still needs its separators for the at() calls below to find
            // their places.
            const QStringList parts = QString::fromLatin1(line).split(QLatin1Char('|'));
            TExpectedClass c;
            c.area = parts.at(1).section(QLatin1Char('+'), 0, 0);
            c.managerToo = parts.at(1).endsWith(QLatin1String("+manager"));
            c.reads = parts.at(2);
            for (const QString &m : parts.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
                c.menus << m.toInt();
            for (const QString &m : parts.at(4).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString name = m.section(QLatin1Char('='), 0, 0);
                const QString rest = m.section(QLatin1Char('='), 1);
                // An area after the @ replaces the class's area for this method alone. The menus
                // and managerToo are not stored here, so ExpectedOf takes them from the class in
                // either case.
                const QString area = rest.contains(QLatin1Char('@')) ? rest.section(QLatin1Char('@'), 1) : c.area;
                c.own.insert(name, {rest.section(QLatin1Char('@'), 0, 0), area});
            }
            // The name is the key, so a second line for the same class would replace the first.
            h.insert(parts.at(0), c);
        }
        return h;
    }();
    return classes;
}

// The written-out rule of a call; an empty need when the test has none for it.
TExpected ExpectedOf(const QString &Class, const QString &Method)
{
    // A class that the table lacks gives a default entry, so the area is empty and no menus apply.
    const TExpectedClass c = ExpectedClasses().value(Class);
    TExpected e;
    e.area = c.area;
    e.menus = c.menus;
    e.managerToo = c.managerToo;
    // Own methods come first: a class may redefine a method whose name is also in the family
    // table, and its written-out need must then count.
    if (c.own.contains(Method)) {
        e.need = c.own.value(Method).first;
        e.area = c.own.value(Method).second;
        return e;
    }
    // The methods that many classes share are ruled by name: the table gives "nothing", "read" or
    // directly one of the need words.
    const QString family = ServerRightsExpected::FamilyNeeds().value(Method);
    if (family.isEmpty())
        return e;
    // The test for area none comes before the others, so that even an inherited change in such a
    // class needs "nothing". In a class of area profile with reads "view", a family word "read"
    // becomes "view", while "change" passes through as it is.
    if (family == QLatin1String("nothing") || c.area == QLatin1String("none"))
        e.need = QStringLiteral("nothing");
    else if (family == QLatin1String("read"))
        e.need = c.reads == QLatin1String("view") ? QStringLiteral("view") : QStringLiteral("lookup");
    else
        e.need = family;
    return e;
}

// A call that reads only: an inherited read, or an own method written out as
// a read (a module of no area judges its own methods: they may change).
bool IsRead(const TCall &Call)
{
    // The family decides before the class does. An inherited save in a class of no area has the
    // need "nothing", and going by the need alone would make it look like a read, so that
    // levelsThroughTheTransport would run it as one.
    const QString family = ServerRightsExpected::FamilyNeeds().value(Call.method.name);
    if (!family.isEmpty())
        return family == QLatin1String("nothing") || family == QLatin1String("read");
    // For own methods the need decides, but "nothing" counts as a read just where the class has an
    // area.
    const TExpected e = ExpectedOf(Call.cls, Call.method.name);
    return e.need == QLatin1String("lookup") || e.need == QLatin1String("view")
           || (e.need == QLatin1String("nothing") && e.area != QLatin1String("none"));
}

// The classes the program's server registers.
QStringList RegisteredClasses()
{
    QStringList classes = VeskoAppServerDispatch::RegisteredClasses();
    // The sorted order matters, because everyRegisteredClassHasAnEntry compares this list with
    // TServerRights::Classes() element by element.
    classes.sort();
    return classes;
}

// Every remote method of the registered classes, the provider calls included.
QList<TCall> RegisteredCalls()
{
    // Walks the catalogue and drops what the server does not register. A registered class that the
    // catalogue lacks gives no calls here.
    QList<TCall> calls;
    const QStringList classes = RegisteredClasses();
    for (const TCatalogueClass &c : Catalogue().Classes()) {
        if (!classes.contains(c.name))
            continue;
        // Internal methods are left out, so no test row asks for a rule for them.
        for (const TCatalogueMethod &m : Catalogue().AllMethods(c))
            if (!m.internal)
                calls << TCall{c.name, m};
        // The two provider calls are added by name and carry no parameters; ArgsFor recognises the
        // names and builds their arguments itself.
        if (Catalogue().AnswersProviderCalls(c)) {
            TCatalogueMethod records;
            records.name = QStringLiteral("AS_GetRecords");
            calls << TCall{c.name, records};
            TCatalogueMethod save;
            save.name = QStringLiteral("AS_ApplyUpdates");
            calls << TCall{c.name, save};
        }
    }
    return calls;
}

// The calls of the four business areas.
QList<TCall> RightsCalls()
{
    QList<TCall> calls;
    for (const TCall &c : RegisteredCalls()) {
        // The area is that of the call, not of its class: an own method moved to ledger with an @
        // is taken in even when its class belongs to setup.
        const QString area = ExpectedOf(c.cls, c.method.name).area;
        if (area == QLatin1String("invoice") || area == QLatin1String("payment") || area == QLatin1String("profile")
            || area == QLatin1String("ledger"))
            calls << c;
    }
    return calls;
}

// The dispatcher finds a method whatever the case of its name.
QString MixedCase(const QString &Name)
{
    QString mixed = Name;
    // Even positions become upper case and odd ones lower case, so "GetData" turns into "GeTdAtA".
    // Lookups that compare names exactly would miss it.
    for (qsizetype i = 0; i < mixed.size(); ++i)
        mixed[i] = i % 2 ? mixed[i].toLower() : mixed[i].toUpper();
    return mixed;
}

// A request naming the record Key.
std::unique_ptr<TParams> KeyParams(qint64 Key)
{
    // The caller owns the list. ArgsFor hands it on to FromParams, while ParamsText just reads it
    // for the conversion to JSON.
    auto p = std::make_unique<TParams>();
    p->CreateParam(ftLargeint, QStringLiteral("recNo")).SetAsLargeInt(Key);
    return p;
}

QString ParamsText(qint64 Key)
{
    const auto json = TDatasetJSONConverter::ParamsToJSON(*KeyParams(Key));
    // Without JSON from the converter the argument becomes an empty string and the call still goes
    // out.
    return json ? QString::fromUtf8(TJSONValue(*json).ToJSON()) : QString();
}

// Arguments of the method's types, every key naming Key.
TTransportValues ArgsFor(const TCall &Call, qint64 Key)
{
    // Arguments follow the order and types of the catalogue's parameters, so that a call gets as
    // far as the check of rights and the module instead of failing on its signature. The values
    // name a real record but are otherwise plain: false, zero and a fixed date.
    TTransportValues args;
    // These two have no parameter list in their TCall, so the loop below would send them without
    // arguments.
    if (Call.method.name == QLatin1String("AS_GetRecords")) {
        args << TTransportValue::Text(QStringLiteral("MainDataSetProvider")) << TransportValues::FromParams(KeyParams(Key));
        return args;
    }
    if (Call.method.name == QLatin1String("AS_ApplyUpdates")) {
        args << TTransportValue::Text(QStringLiteral("MainDataSetProvider")) << TTransportValue::Text(QStringLiteral("{}"));
        return args;
    }
    for (const TCatalogueParam &p : Call.method.params) {
        switch (p.type.word) {
        case TCatalogueType::Text:
            // Text parameters with "JSON" in their name take a parameter list as JSON; other text
            // gets the bare key, for instance "1".
            args << TTransportValue::Text(p.name.contains(QLatin1String("JSON")) ? ParamsText(Key)
                                                                                  : QString::number(Key));
            break;
        case TCatalogueType::Int16:
            // The tests pass the keys 1 and 1000, which fit into 16 bits; a larger key could be
            // changed by this cast and name another record.
            args << TTransportValue::Int16(qint16(Key));
            break;
        case TCatalogueType::Int32:
            args << TTransportValue::Int32(qint32(Key));
            break;
        case TCatalogueType::Int64:
        // A variant has no fixed type, so it is sent in the widest form of the key.
        case TCatalogueType::Variant:
            args << TTransportValue::Int64(Key);
            break;
        case TCatalogueType::Boolean:
            args << TTransportValue::Boolean(false);
            break;
        case TCatalogueType::Double:
            args << TTransportValue::Double(0);
            break;
        case TCatalogueType::DateTime:
            args << TTransportValue::DateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
            break;
        case TCatalogueType::ParamList:
            args << TransportValues::FromParams(KeyParams(Key));
            break;
        default:
            // Types without a case of their own are sent as null, which keeps the number of
            // arguments right.
            args << TTransportValue::Null();
            break;
        }
    }
    return args;
}

// Selects the rows of changesRefused. An empty need, or one that just reads, gives false.
bool Changes(const QString &Need)
{
    return Need == QLatin1String("change") || Need == QLatin1String("remove") || Need == QLatin1String("close");
}

// The refusals of each area, as its screens word them.
QStringList RefusalsOf(const QString &Area)
{
    // Callers look for the whole error text in this list, so a difference in one letter or full
    // stop fails the test. An area without texts gives an empty list, against which no error
    // passes.
    if (Area == QLatin1String("invoice"))
        return {QStringLiteral("You Do Not Have Permission To View Invoices"),
                QStringLiteral("No permission to insert/update invoices."), QStringLiteral("No permission to void invoices."),
                QStringLiteral("No permission to view invoices.")};
    if (Area == QLatin1String("payment"))
        return {QStringLiteral("You Do Not Have Permission To View Payments"),
                QStringLiteral("No permission to insert/update payments."), QStringLiteral("No permission to void payments."),
                QStringLiteral("No permission to view payments.")};
    if (Area == QLatin1String("profile"))
        return {QStringLiteral("No permission to view profiles."), QStringLiteral("No permission to insert/update profiles."),
                QStringLiteral("No permission to delete profiles.")};
    if (Area == QLatin1String("ledger"))
        return {QStringLiteral("You Do Not Have Permission To View Journal Entries"),
                QStringLiteral("You Do Not Have Permission To Create Journal Entries."),
                QStringLiteral("Access Denied, User Permission Setting"),
                QStringLiteral("You Have Insufficient Permission to Reopen Periods")};
    if (Area == QLatin1String("setup") || Area == QLatin1String("manager"))
        return {QStringLiteral("You must be a Manager or Admin user to complete this function.")};
    if (Area == QLatin1String("administrator"))
        return {QStringLiteral("You must be an Admin user to perform this function")};
    return {};
}

// The dialogs that open at the deleting level only word their refusals their way.
QStringList DialogRefusals()
{
    return {QStringLiteral("You Do Not Have Permission To Void Bookings"),
            QStringLiteral("You Do Not Have Permission To Purge Invoices"),
            QStringLiteral("You Do Not Have Permission To Purge Payments"),
            QStringLiteral("You Do Not Have Permission To Purge Journal Entries")};
}

// Every refusal of a call's rights, a disabled menu item's included.
QStringList AllRefusals()
{
    // Used in both directions: a refused call must answer with one of these texts, and an allowed
    // call with none of them. A new wording on the server has to be added here, or a refusal would
    // pass as an ordinary error of an allowed call.
    QStringList all = DialogRefusals();
    all << QStringLiteral("You Do Not Have Permission To View This Report")
        << QStringLiteral("Access Denied, User Permission Setting");
    // "manager" is left out because RefusalsOf gives it the same text as "setup".
    for (const char *area : {"invoice", "payment", "profile", "ledger", "setup", "administrator"})
        all << RefusalsOf(QString::fromLatin1(area));
    return all;
}

// A test user: its level in every area, its authorization and the menu
// items disabled for it.
struct TUser
{
    // The name is also the key by which tests pick the user, and the label of its test rows.
    const char *login;
    int level; // 3: none
    // Allowed lets 0 and 2 through where a manager is asked for, and 2 alone where an
    // administrator is.
    int authorization;
    // Written as rows of UserSecurityItem in initTestCase; Allowed also counts the items below
    // them as disabled.
    QList<int> disabledMenus;
};

// The users differ in one respect at a time where possible. LEVEL2 and MANAGER share level 2 and
// differ in authorization, so their answers part at the manager's areas. MENUSOFF has level 2 and
// authorization 2, so by Allowed nothing but a disabled menu item can refuse it.
const QList<TUser> &Users()
{
    static const QList<TUser> users{
        {"NORIGHTS", 3, 1, {}}, {"VIEWONLY", 0, 1, {}},        {"LEVEL1", 1, 1, {}},
        {"LEVEL2", 2, 1, {}},   {"LEVEL4", 4, 1, {}},          {"MANAGER", 2, 0, {}},
        {"MENUSOFF", 2, 2, {51, 121, 136}},
    };
    return users;
}

const TUser &UserNamed(const QString &Login)
{
    // The result refers into the static list and stays valid for the whole run. A login that is
    // not in the list falls back to its first user, NORIGHTS.
    for (const TUser &u : Users())
        if (Login == QLatin1String(u.login))
            return u;
    return Users().first();
}

// Whether the user may make a call of this rule, by the levels the windows use:
// 0 view, 1 and 4 also change, 2 also delete and close.
bool Allowed(const TUser &User, const TExpected &Rule)
{
    // Comes before the menu test, so a disabled menu item does not close a lookup or a call that
    // needs no right.
    if (Rule.need == QLatin1String("nothing") || Rule.need == QLatin1String("lookup"))
        return true;
    // The call is closed just when all its items are disabled. With two items of which the first
    // is disabled, open is false after the first and true after the second, so the call goes on to
    // the tests of level.
    if (!Rule.menus.isEmpty()) {
        bool open = false;
        for (int menu : Rule.menus) {
            bool disabled = false;
            for (int d : User.disabledMenus)
                disabled = disabled || ServerRightsExpected::Below(menu, d);
            open = open || !disabled;
        }
        if (!open)
            return false;
    }
    // An extra condition beside the level: LEVEL2 fails here with authorization 1, while MANAGER
    // passes with 0.
    if (Rule.managerToo && User.authorization != 0 && User.authorization != 2)
        return false;
    // In the manager's and administrator's areas the authorization takes the place of the level,
    // as 2 for full rights or 3 for none. LEVEL2 asking for a change in setup has authorization 1,
    // so its level becomes 3 and the change is refused, whatever it holds in the business areas.
    int level = User.level;
    if (Rule.area == QLatin1String("setup") || Rule.area == QLatin1String("manager"))
        level = User.authorization == 0 || User.authorization == 2 ? 2 : 3;
    else if (Rule.area == QLatin1String("administrator"))
        level = User.authorization == 2 ? 2 : 3;
    // The levels are a set and not a scale: 3 means none although it lies between 2 and 4, so a
    // comparison with "at least" would give wrong answers.
    if (Rule.need == QLatin1String("view"))
        return QList<int>{0, 1, 2, 4}.contains(level);
    if (Rule.need == QLatin1String("change"))
        return QList<int>{1, 2, 4}.contains(level);
    // What is left, such as remove and close, needs level 2; level 4 does not reach it.
    return level == 2;
}

// Indexed by the number of a TArea, so the names must stand in the order of that enum. A value
// added or moved there must be added or moved here too.
const char *const kAreaNames[] = {"none", "invoice", "payment", "profile", "ledger", "setup", "manager", "administrator"};
// Indexed by TNeed in the same way. "refused" has no counterpart in the written-out table, so a
// registered call that the server's table does not know fails the comparison.
const char *const kNeedNames[] = {"nothing", "lookup", "view", "change", "remove", "close", "refused"};

} // namespace

// Test columns hold their values as QVariant, so types that pass through addColumn and QFETCH must
// be declared to the meta-type system.
Q_DECLARE_METATYPE(TCall)
Q_DECLARE_METATYPE(TTransportValues)

// Every business module through the application server, called directly as
// a hostile client would: the user's rights and its agency are the server's
// to keep, whatever the client's windows allow.
class tst_AppServerRights : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This array and the others of two are indexed by the number of the engine, so the engine
    // values have to be 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    // Aliases that a client names at log-in; the alias decides which agency the session belongs
    // to.
    QString m_agency1[2];
    QString m_agency2[2];
    QString m_agency3[2];
    // Keyed by engine name and login, joined with a slash. globalSettingsByTheWindowThatSavesThem
    // builds the same key to reach the client itself.
    std::map<QString, std::unique_ptr<TThreeTierServer::TClient>> m_clients;
    std::unique_ptr<TSqlConnection> m_snapshotConnections[2];

    TLoginFixture &F(TSqlEngine e) { return *m_engines[int(e)]; }

    // One session per engine and user, kept for the whole run: a refused
    // call leaves it usable.
    TTransportClient &Session(TSqlEngine e, const QString &Alias, const QString &User)
    {
        // The alias is not part of the key and counts at the first log-in alone. A login must
        // therefore be used with the same agency throughout, or a later test would get the session
        // of the other one.
        auto &c = m_clients[TestDatabases::EngineName(e) + QLatin1Char('/') + User];
        // A new key starts with a null pointer, which is what triggers the log-in. If the log-in
        // throws, the pointer stays null and the next use tries again.
        if (!c)
            c = m_server->LogIn(Alias, User, kRight);
        return *c->Connection.TransportClient();
    }

    // The rows a refused call must leave as they were, as one text.
    QString Snapshot(TSqlEngine e)
    {
        QString text;
        // One connection an engine for the whole run; a transaction a snapshot.
        auto &c = m_snapshotConnections[int(e)];
        if (!c)
            c = F(e).Db().Connect();
        // The transaction is local and ends with the function, so no snapshot holds one open while
        // the server's own calls write.
        auto t = c->StartTransaction();
        // Each query is ordered by its key, since a database promises no row order without it and
        // two equal tables could give different texts. UserProfile and UserSecurityItem are read
        // by named columns; a change in another of their columns does not show.
        for (const char *sql :
             {"select * from JE order by JERecordNo", "select * from JEDtl order by JEDtlNo",
              "select * from Invoice order by InvoiceNo", "select * from Payment order by PaymentNo",
              "select * from Profile order by ProfileNo", "select * from GL order by GLNo, Agency_LinkNo",
              "select * from Branch order by BranchNo, Agency_LinkNo",
              "select * from Vesko_Settings order by FieldNo, Agency_LinkNo, AppType_LinkNo",
              "select UserProfileNo, LoginName, AuthorizationLevel, Agency_LinkNo from UserProfile "
              "order by UserProfileNo",
              "select UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue from UserSecurityItem "
              "order by UserProfile_LinkNo, FieldNo1, FieldNo2"}) {
            for (const QVariantList &row : t->SelectRows(QString::fromLatin1(sql))) {
                // The separator after each value keeps neighbours apart: 1 and 23 read "1|23|", 12
                // and 3 read "12|3|". A null reads as empty text.
                for (const QVariant &v : row)
                    text += v.toString() + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }

    // The call's answer, its in-out values and its error, as one text.
    static QString Answer(TTransportClient &Client, const TCall &Call, TTransportValues Args, QString *Error = nullptr,
                          const QString &Method = {})
    {
        // Args is taken by value, so what the call writes back stays in this copy and the caller's
        // arguments can be used again. Result, in-out values and error go into one text, so that
        // one search for the marker covers every way a row could come out.
        QString text;
        try {
            // Method replaces the name alone; the class and its arguments still come from Call.
            // The levels test uses this to send the name in mixed case.
            const TTransportValue result =
                Client.Call(Call.cls + QLatin1Char('.') + (Method.isEmpty() ? Call.method.name : Method), Args);
            // A QJsonDocument needs an array or object at its top, so a single value is wrapped in
            // an array of one.
            text += QString::fromUtf8(QJsonDocument(QJsonArray{result.ToJson()}).toJson());
            for (const TTransportValue &v : Args)
                text += QString::fromUtf8(QJsonDocument(QJsonArray{v.ToJson()}).toJson());
        } catch (const Exception &e) {
            text += e.Message();
            // Error is written on failure alone, so a caller must pass an empty string to tell
            // success from an error. Exceptions of other types are not caught here and fail the
            // test.
            if (Error)
                *Error = e.Message();
        }
        return text;
    }

    // Every area at one level.
    static void Grant(TLoginFixture &F, qint64 User, int Agency, int Level)
    {
        // Sets the same level for the four numbers 5100 to 5103 in one go.
        TThreeTierServer::Grant(F, User, {{5100, Level}, {5101, Level}, {5102, Level}, {5103, Level}}, Agency);
    }

private slots:
    void initTestCase()
    {
        // Comes before the fixtures and the server, so that what they store goes into the
        // temporary folder and not into the machine's own settings.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("RIGHTS3"));
            TThreeTierServer::AddAgency(*f, 1);
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::AddAgency(*f, 3);
            for (const TUser &u : Users()) {
                // The users belong to agency 1. One of level 3 gets no rows of rights at all, so
                // NORIGHTS tests how the server treats missing rights, not a stored 3.
                const qint64 no = TThreeTierServer::AddUser(*f, QString::fromLatin1(u.login), kRight, 1, u.authorization);
                // A user of a level also sees full card numbers, as the card
                // reports need.
                if (u.level != 3)
                    TThreeTierServer::Grant(*f, no,
                                            {{5100, u.level}, {5101, u.level}, {5102, u.level}, {5103, u.level},
                                             {5400, 1}, {5401, 1}});
                // With MENUSOFF this runs for 51, 121 and 136; for users with an empty list
                // nothing is inserted.
                for (int menu : u.disabledMenus)
                    f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                            "Agency_LinkNo) values (:U, 5010, :M, 1, 1)",
                            {{"U", no}, {"M", menu}});
            }
            // ADMIN2 has authorization 2 and level 2 in its agency, so a refusal for lack of
            // rights cannot hide whether agency 1's rows would have come back to it.
            Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN2"), kRight, 2, 2), 2, 2);
            m_agency1[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            m_agency2[int(e)] = TThreeTierServer::AddAlias(*f, 2);
            // The one user added to agency 3, which lets statusShowsTheAgencyOnly expect exactly
            // one session there.
            TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN3"), kRight, 3, 2);
            m_agency3[int(e)] = TThreeTierServer::AddAlias(*f, 3);
            // Agency 1's books, each row marked; agency 2 has a client of its own.
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (1, 1, :M)", {{"M", kMarker}});
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (2, 2, 'AGENCYTWO')");
            f->Exec("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, :M)", {{"M", kMarker}});
            // The account has the number 1000, unlike the other marked rows with number 1; that is
            // why readsStayInTheAgency asks with both keys.
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                    "values (1000, 1, :M, 'D', 'Y', 0)",
                    {{"M", kMarker}});
            f->Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, PostedByBranch) "
                    "values (1, 1, 1, :D, :M, 'N')",
                    {{"D", QDate(2026, 1, 5)}, {"M", kMarker}});
            f->Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, IndexNo) "
                    "values (1, 1, 1, 1000, 2500, 1)");
            // Invoice and payment both point to profile 1, which is what makes the module refuse
            // to delete that profile in providerDeleteRunsTheModulesChecks.
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo) values (1, 1, 1)");
            f->Exec("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayMethod_LinkNo, Amount) "
                    "values (1, 1, 1, 2, 100)");
        }
        // Started last, when the databases, users and aliases of both engines are in place.
        m_server = std::make_unique<TThreeTierServer>();
    }

    void cleanupTestCase()
    {
        // Tears down in the order of dependence: the snapshot connections go before the fixtures
        // that opened them, the clients before the server they are logged in to, and the pools
        // before the databases.
        for (auto &c : m_snapshotConnections)
            c.reset();
        m_clients.clear();
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    // Every class the server registers has an entry, written out here and
    // in the table; a class of no area says why.
    void everyRegisteredClassHasAnEntry()
    {
        const QStringList registered = RegisteredClasses();
        // Guards the loops below: with an empty or short list they would pass without testing
        // much.
        QVERIFY(registered.size() > 100);
        // Compares names and order, so a class registered without a rule fails here, and so does a
        // rule for a class that is no longer registered.
        QCOMPARE(TServerRights::Classes(), registered);
        for (const QString &cls : registered) {
            QVERIFY2(ExpectedClasses().contains(cls), qPrintable(cls));
            if (TServerRights::AreaOf(cls) == TArea::None)
                QVERIFY2(!TServerRights::ReasonOf(cls).isEmpty(), qPrintable(cls));
        }
        // Together with the contains() test above, equal sizes prove that the written-out table
        // has no entry left over for an unregistered class.
        QCOMPARE(ExpectedClasses().size(), registered.size());
        // Every own method of a class is written out.
        for (const TCall &c : RegisteredCalls())
            QVERIFY2(!ExpectedOf(c.cls, c.method.name).need.isEmpty(), qPrintable(c.cls + "." + c.method.name));
        // A method or class of no entry is refused, whatever the case.
        for (const char *call : {"TdmServerInvoice.NoSuchMethod", "TdmServerNoSuchClass.GetData",
                                 "TdmServerInvoice.Initialize", "TdmServerNewBranch.CreateMainDataset", "GetData"})
            QCOMPARE(TServerRights::RuleOf(QString::fromLatin1(call)).Need, TNeed::Refused);
    }

    void tableAsWrittenOut_data()
    {
        QTest::addColumn<TCall>("call");
        // A row a call, so that a wrong rule is reported under its class and method and the other
        // calls are still tested.
        for (const TCall &c : RegisteredCalls())
            QTest::addRow("%s.%s", qPrintable(c.cls), qPrintable(c.method.name)) << c;
    }
    // Each call, named in mixed case, needs what the windows and the menu give it.
    void tableAsWrittenOut()
    {
        QFETCH(TCall, call);
        const TExpected expected = ExpectedOf(call.cls, call.method.name);
        // Class and method are both mixed, so the table has to find its entries without regard to
        // case, as the dispatcher does.
        const TServerRights::TRule rule = TServerRights::RuleOf(MixedCase(call.cls) + QLatin1Char('.') + MixedCase(call.method.name));
        QCOMPARE(QString::fromLatin1(kNeedNames[int(rule.Need)]), expected.need);
        // For "nothing" and "lookup" the area, the menus and the manager's condition do not
        // decide, as Allowed returns before it reads them, so they are not compared.
        if (expected.need != QLatin1String("nothing") && expected.need != QLatin1String("lookup")) {
            QCOMPARE(QString::fromLatin1(kAreaNames[int(rule.Area)]), expected.area);
            // The lists must agree in order as well as in content.
            QCOMPARE(rule.MenuItems, expected.menus);
            QCOMPARE(rule.ManagerToo, expected.managerToo);
        }
    }

    void levelsThroughTheTransport_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const TUser &u : Users())
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), u.login)
                    << e << QString::fromLatin1(u.login);
    }
    // A user of each level calls every method of a class, in mixed case,
    // naming agency 1's records: what its level and menu do not give is
    // refused with the area's text, the reads it has are served, and the
    // data reads back unchanged. A user of no level gets nothing of the
    // area's records either.
    void levelsThroughTheTransport()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        const TUser &u = UserNamed(user);
        // By the convention of Users() level 3 stands for no grant; just NORIGHTS has it.
        const bool noLevel = u.level == 3;
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        // One snapshot covers the whole loop. If the comparison at the end fails, the differing
        // row shows what changed but not which call did it.
        const QString before = Snapshot(engine);
        const QStringList refusals = AllRefusals();
        for (const TCall &call : RegisteredCalls()) {
            // The session's own methods: log in and out, keys and recovery are tested on their own.
            if (call.cls == QLatin1String("TVeskoAppServerMethods"))
                continue;
            const TExpected rule = ExpectedOf(call.cls, call.method.name);
            // Three cases for LEVEL1: an invoice void needs remove, so it is called and must be
            // refused; an invoice change is allowed but no read, so it is skipped to keep the data
            // as it is; an invoice view is allowed and is called.
            const bool allowed = Allowed(u, rule);
            // A change the user may make is not made here, but for a user of
            // no level in a module that judges its rows itself; the others run.
            if (allowed && !IsRead(call) && !(noLevel && rule.area == QLatin1String("none")))
                continue;
            QString error;
            // Key 1 names agency 1's profile, branch, journal entry, invoice and payment, so a
            // call that slips past the check has a real row to show or to change.
            const QString answer = Answer(client, call, ArgsFor(call, 1), &error, MixedCase(call.method.name));
            const QString name = call.cls + QLatin1Char('.') + call.method.name + QStringLiteral(": ") + error;
            // A refused call must answer with a known refusal, and success leaves error empty,
            // which is not in the list. An allowed call may still fail for another reason, since
            // its arguments are generic; it just must not fail for lack of rights.
            if (!allowed)
                QVERIFY2(refusals.contains(error), qPrintable(name));
            else
                QVERIFY2(!refusals.contains(error), qPrintable(name));
            // Lookups are open to users of no level and may show the names of agency 1, so they
            // are left out of the search for the marker.
            if (noLevel && rule.need != QLatin1String("lookup"))
                QVERIFY2(!answer.contains(kMarker), qPrintable(name + answer.left(300)));
        }
        // Compared line by line, so that a failure names the first row that differs instead of
        // printing two whole dumps.
        QCOMPARE(Snapshot(engine).split(QLatin1Char('\n')), before.split(QLatin1Char('\n')));
    }

    void changesRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<TCall>("call");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *user : {"NORIGHTS", "VIEWONLY"})
                for (const TCall &c : RightsCalls())
                    if (Changes(ExpectedOf(c.cls, c.method.name).need))
                        QTest::addRow("%s %s %s.%s", qPrintable(TestDatabases::EngineName(e)), user, qPrintable(c.cls),
                                      qPrintable(c.method.name))
                            << e << QString::fromLatin1(user) << c;
    }
    // A user without the area's right, or with view only, calls each
    // changing method with real keys: refused with the area's text, and
    // nothing changed.
    void changesRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(TCall, call);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        const QString before = Snapshot(engine);
        QString error;
        // The answer itself is not used; the error tells whether the call was refused.
        Answer(client, call, ArgsFor(call, 1), &error);
        // Narrower than the check in the levels test: the text must belong to the call's own area
        // or to one of the dialogs, so a refusal worded for another area fails.
        QVERIFY2((RefusalsOf(ExpectedOf(call.cls, call.method.name).area) + DialogRefusals()).contains(error),
                 qPrintable(error));
        QCOMPARE(Snapshot(engine), before);
    }

    // The holes found before, with the values a client would send.
    void periodAndNumbersRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("method");
        QTest::addColumn<TTransportValues>("args");
        QTest::addColumn<QString>("refusal");
        // The same date serves both the closing and the reopening of a period.
        const TTransportValues date{TTransportValue::DateTime(QDateTime(QDate(2026, 1, 31), QTime(0, 0)))};
        // The number 9000 is far from the one invoice in the set-up, so that a stored value would
        // be easy to tell apart.
        const TTransportValues number{TTransportValue::Text(QStringLiteral("I")), TTransportValue::Int32(1),
                                      TTransportValue::Int64(9000)};
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *user : {"NORIGHTS", "VIEWONLY"}) {
                const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ') + QString::fromLatin1(user);
                QTest::newRow(qPrintable(n + " close date"))
                    << e << QString::fromLatin1(user) << "TdmServerEndOfPeriod.UpdateEOPDate" << date
                    << "You Do Not Have Permission To Create Journal Entries.";
                QTest::newRow(qPrintable(n + " reopen"))
                    << e << QString::fromLatin1(user) << "TdmServerReopenPeriod.ReopenEOP" << date
                    << "You Have Insufficient Permission to Reopen Periods";
                QTest::newRow(qPrintable(n + " invoice number"))
                    << e << QString::fromLatin1(user) << "TdmServerNewInvoice.SetNextInvoiceNumber" << number
                    << "No permission to insert/update invoices.";
                // Repeats the first row in lower case; the refusal must be the same, or the check
                // could be passed by spelling the name differently.
                QTest::newRow(qPrintable(n + " name in other case"))
                    << e << QString::fromLatin1(user) << "tdmserverendofperiod.updateeopdate" << date
                    << "You Do Not Have Permission To Create Journal Entries.";
                QTest::newRow(qPrintable(n + " first-generation invoice number"))
                    << e << QString::fromLatin1(user) << "TdmServerInvoice.SetNextInvoiceNumber" << number
                    << "No permission to insert/update invoices.";
            }
        // Level 1 reads and changes but deletes nothing: the void of the
        // query window and a deleted record need level 2, whatever the module
        // or the case of the name.
        const TTransportValues key{TTransportValue::Int64(1)};
        // Both void methods, of the older and the newer invoice class, take the same three
        // arguments, so the list is shared.
        const TTransportValues voidArgs{TTransportValue::Int64(1), TTransportValue::Int32(0), TTransportValue::Boolean(false)};
        const QString level1 = QStringLiteral("LEVEL1");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(" LEVEL1 ");
            QTest::newRow(qPrintable(n + "first-generation void"))
                << e << level1 << "TdmServerInvoice.VoidInvoice" << voidArgs << "No permission to void invoices.";
            QTest::newRow(qPrintable(n + "first-generation unvoid"))
                << e << level1 << "TdmServerInvoice.UnvoidInvoice"
                << TTransportValues{TTransportValue::Int64(1), TTransportValue::Text(QStringLiteral("S"))}
                << "No permission to void invoices.";
            QTest::newRow(qPrintable(n + "booking void in other case"))
                << e << level1 << "tdmserverinvoice.VOIDBOOKING" << key << "No permission to void invoices.";
            QTest::newRow(qPrintable(n + "newer void"))
                << e << level1 << "TdmServerNewInvoice.VoidInvoice" << voidArgs << "No permission to void invoices.";
            QTest::newRow(qPrintable(n + "profile deleted"))
                << e << level1 << "TdmServerNewProfile.deleteRecord" << key << "No permission to delete profiles.";
            QTest::newRow(qPrintable(n + "journal entry voided"))
                << e << level1 << "TdmServerNewJE.VoidJE" << key << "Access Denied, User Permission Setting";
            // LEVEL1 may change journal entries, yet closing and reopening periods need level 2,
            // so it is refused here with the text about periods.
            QTest::newRow(qPrintable(n + "period reopened")) << e << level1 << "TdmServerReopenPeriod.reopeneop" << date
                                                            << "You Have Insufficient Permission to Reopen Periods";
            // This refusal comes from the authorization and not from the level: a branch belongs
            // to the manager's functions, and LEVEL1 has authorization 1.
            QTest::newRow(qPrintable(n + "branch deleted"))
                << e << level1 << "TdmServerNewBranch.DeleteRecord" << key
                << "You must be a Manager or Admin user to complete this function.";
        }
    }
    void periodAndNumbersRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QString, method);
        QFETCH(TTransportValues, args);
        QFETCH(QString, refusal);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        const QString before = Snapshot(engine);
        QString error;
        // Calls the client directly instead of through Answer, because the rows carry the full
        // name in the spelling under test.
        try {
            client.Call(method, args);
        } catch (const Exception &e) {
            error = e.Message();
        }
        // If the call goes through, error stays empty and this comparison fails, so a missing
        // refusal cannot go unseen.
        QCOMPARE(error, refusal);
        QCOMPARE(Snapshot(engine), before);
    }

    // The shared rows must supply the column named engine, which the test fetches.
    void deleteRecordRunsTheModulesChecks_data() { EngineRows(); }
    // The generic delete of a user goes through the module's own checks: a
    // user of no level deletes neither the administrator nor a manager, and
    // a manager deletes a user.
    void deleteRecordRunsTheModulesChecks()
    {
        QFETCH(TSqlEngine, engine);
        // Looks in agency 1 alone, as the same login may exist in another agency. A login that is
        // not found gives 0.
        const auto userNo = [&](const char *Login) {
            return F(engine)
                .Value("select UserProfileNo from UserProfile where LoginName = :L and Agency_LinkNo = 1", {{"L", Login}})
                .toLongLong();
        };
        // The administrator of the set-up logs in under the name of the database user, stored in
        // upper case, so the name is taken from the fixture and not written out.
        const QString dbUser = F(engine).Request({}, {}).DBUsername.toUpper();
        TTransportClient &client = Session(engine, m_agency1[int(engine)], QStringLiteral("NORIGHTS"));
        const QString before = Snapshot(engine);
        for (const qint64 no : {userNo("MANAGER"), userNo(qPrintable(dbUser))}) {
            // Without this a login not found would send the key 0, and the test would no longer be
            // about an existing user.
            QVERIFY(no > 0);
            QString error;
            try {
                client.Call(QStringLiteral("TdmServerUserProfile.DeleteRecord"), TTransportValues{TTransportValue::Int64(no)});
            } catch (const Exception &e) {
                error = e.Message();
            }
            QCOMPARE(error, QStringLiteral("No permission to insert/delete users"));
        }
        QCOMPARE(Snapshot(engine), before);
        // Added after the last comparison of snapshots, which would otherwise see the new user as
        // a change.
        const qint64 doomed = TThreeTierServer::AddUser(F(engine), QStringLiteral("DOOMED"), kRight, 1);
        // No exception is caught here, so a refusal of the manager fails the test at once.
        Session(engine, m_agency1[int(engine)], QStringLiteral("MANAGER"))
            .Call(QStringLiteral("TdmServerUserProfile.DeleteRecord"), TTransportValues{TTransportValue::Int64(doomed)});
        QCOMPARE(F(engine).Value("select count(*) from UserProfile where UserProfileNo = :N", {{"N", doomed}}).toInt(), 0);
    }

    void providerDeleteRunsTheModulesChecks_data() { EngineRows(); }
    // The provider family's generic delete goes through the module's own
    // delete of a saved row: a profile with invoices and payments is kept,
    // even for a user who may delete profiles; one without them goes.
    void providerDeleteRunsTheModulesChecks()
    {
        QFETCH(TSqlEngine, engine);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], QStringLiteral("LEVEL2"));
        const QString before = Snapshot(engine);
        // The second spelling must reach the same check as the first; a delete that went round it
        // would show in the snapshot below.
        for (const char *cls : {"TdmServerProfile", "tdmserverprofile"}) {
            QString error;
            try {
                client.Call(QString::fromLatin1(cls) + QStringLiteral(".DeleteRecord"),
                            TTransportValues{TTransportValue::Int64(1)});
            } catch (const Exception &e) {
                error = e.Message();
            }
            // Just a part of the message is compared. It comes from the module's own check and not
            // from the rights, which LEVEL2 has.
            QVERIFY2(error.contains(QLatin1String("before deleting this Profile")), qPrintable(error));
        }
        QCOMPARE(Snapshot(engine), before);
        // Profile 77 has no invoice or payment, so the same user and the same call now succeed,
        // which shows that the refusal above was about the linked rows.
        F(engine).Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (77, 1, 'UNUSED')");
        client.Call(QStringLiteral("TdmServerProfile.DeleteRecord"), TTransportValues{TTransportValue::Int64(77)});
        QCOMPARE(F(engine).Value("select count(*) from Profile where ProfileNo = 77").toInt(), 0);
        // Agency 2's administrator names agency 1's profile: nothing goes.
        F(engine).Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (78, 1, 'UNUSED')");
        // The outcome of the call is left open on purpose, so the row count afterwards is the real
        // check. ADMIN2 has full rights in its own agency, and the agency of the row is all that
        // stands in its way.
        try {
            Session(engine, m_agency2[int(engine)], QStringLiteral("ADMIN2"))
                .Call(QStringLiteral("TdmServerProfile.DeleteRecord"), TTransportValues{TTransportValue::Int64(78)});
        } catch (const Exception &) {
            // Refused or deleted as no row: either way the row stays.
        }
        QCOMPARE(F(engine).Value("select count(*) from Profile where ProfileNo = 78 and Agency_LinkNo = 1").toInt(), 1);
        // Takes the row out again, so that later tests find the profiles as they were set up.
        F(engine).Exec("delete from Profile where ProfileNo = 78");
    }

    void globalSettingsByTheWindowThatSavesThem_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("setting");
        // Tells whether agency 1 has setting 33 stored before the save, which decides who may save
        // 32 and 33.
        QTest::addColumn<bool>("countryCodeSet");
        QTest::addColumn<QString>("refusal"); // empty: stored
        const QString managers = QStringLiteral("You must be a Manager or Admin user to complete this function.");
        const QString denied = QStringLiteral("Access Denied, User Permission Setting");
        struct TRow
        {
            const char *name, *user;
            int setting;
            bool countryCodeSet;
            QString refusal;
        };
        // The rows come in pairs that differ in one respect. NORIGHTS may save 33 while no country
        // code is stored, but not once there is one; MENUSOFF is refused 1054, which NORIGHTS may
        // save, because of its disabled menu. Settings 41, 47 and 9999 are refused even to a
        // manager, with texts of their own.
        const TRow rows[] = {
            {"clerk, report title", "NORIGHTS", 9, true, managers},
            {"full levels, branch mode", "LEVEL2", 29, true, managers},
            {"view only, password rules", "VIEWONLY", 52, true, managers},
            {"clerk, country code once set", "NORIGHTS", 33, true, managers},
            {"clerk, area code once set", "LEVEL1", 32, true, managers},
            {"clerk, country code at first login", "NORIGHTS", 33, false, {}},
            {"clerk, area code at first login", "NORIGHTS", 32, false, {}},
            {"clerk, alarm polling", "NORIGHTS", 1055, true, {}},
            {"clerk, alarm default", "NORIGHTS", 1054, true, {}},
            {"set-up menu off, alarm default", "MENUSOFF", 1054, true, denied},
            {"set-up menu off, report title", "MENUSOFF", 9, true, denied},
            {"set-up menu off, alarm polling", "MENUSOFF", 1055, true, {}},
            {"manager, report title", "MANAGER", 9, true, {}},
            {"manager, country code", "MANAGER", 33, true, {}},
            {"manager, automatic updates", "MANAGER", 1058, true, {}},
            {"clerk, the last backup's date", "NORIGHTS", 41, true, "Setting 41 cannot be changed here."},
            {"manager, the last backup's date", "MANAGER", 41, true, "Setting 41 cannot be changed here."},
            {"manager, no such setting", "MANAGER", 9999, true, "Setting 9999 cannot be changed here."},
            {"manager, card-data key", "MANAGER", 47, true,
             "Settings 47 and 48 hold the card-data key and cannot be changed here."},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const TRow &r : rows)
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), r.name)
                    << e << QString::fromLatin1(r.user) << r.setting << r.countryCodeSet << r.refusal;
    }
    // A user saves one setting through the settings client, as the windows
    // do: each setting answers to the window that saves it, and a refused
    // save stores nothing.
    void globalSettingsByTheWindowThatSavesThem()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(int, setting);
        QFETCH(bool, countryCodeSet);
        QFETCH(QString, refusal);
        TLoginFixture &f = F(engine);
        // Each row first removes the country code and then stores it again if asked, so its result
        // does not depend on what earlier rows saved.
        f.Exec("delete from Vesko_Settings where FieldNo = 33 and Agency_LinkNo = 1");
        if (countryCodeSet)
            f.Exec("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) "
                   "values (33, 1, 'DEFAULTCOUNTRYCODE', '1')");
        // A setting that has no row reads as empty text, so "nothing stored" can be compared
        // before and after like a value.
        const auto stored = [&] {
            return f.Value("select FieldStrValue from Vesko_Settings where FieldNo = :N and Agency_LinkNo = 1",
                           {{"N", setting}})
                .toString();
        };
        const QString before = stored();
        // The last five digits of the clock in milliseconds: 1700000012345 gives "V12345". A
        // changing value keeps one left by an earlier row from being taken for this save.
        const QString value = QStringLiteral("V%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
        // Called for its effect: it logs the user in if needed and fills the entry of m_clients
        // that the next line dereferences.
        Session(engine, m_agency1[int(engine)], user);
        auto &client = *m_clients[TestDatabases::EngineName(engine) + QLatin1Char('/') + user];
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&client.Connection);
        settings->Refresh(1);
        // This and the steps before it stand outside the try, so an exception from them fails the
        // test. A refusal is expected from Save alone.
        settings->SetGlobalSetting(1, setting, QStringLiteral("TESTED"), value, 1);
        QString error;
        try {
            settings->Save();
        } catch (const Exception &e) {
            error = e.Message();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(error, QString());
            QCOMPARE(stored(), value);
        } else {
            // The text is searched for and not compared whole, so the settings client may add
            // words of its own around the server's message.
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QCOMPARE(stored(), before);
        }
        // Agency 2 is never touched.
        QCOMPARE(f.Value("select count(*) from Vesko_Settings where Agency_LinkNo = 2 and FieldStrValue = :V",
                         {{"V", value}})
                     .toInt(),
                 0);
    }

    // A journal-entry read needs the ledger's view level; view only is enough.
    void journalReadsNeedTheLevel_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " no rights")) << e << "NORIGHTS" << true;
            QTest::newRow(qPrintable(n + " view only")) << e << "VIEWONLY" << false;
        }
    }
    void journalReadsNeedTheLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(bool, refused);
        TTransportClient &client = Session(engine, m_agency1[int(engine)], user);
        // Built by hand because the test wants this one method whatever the catalogue lists. The
        // parameter's name contains "JSON", which makes ArgsFor send a parameter list when the
        // type is text.
        TCall call{QStringLiteral("TdmServerNewJE"), {}};
        call.method.name = QStringLiteral("GetDataJSON");
        TCatalogueParam p;
        p.name = QStringLiteral("JSONParams");
        call.method.params << p;
        QString error;
        Answer(client, call, ArgsFor(call, 1), &error);
        // The user of no rights must get exactly the ledger's text. For the other one an error is
        // accepted as long as it is no refusal, as the generic arguments need not suit the method.
        if (refused)
            QCOMPARE(error, QStringLiteral("You Do Not Have Permission To View Journal Entries"));
        else
            QVERIFY2(!error.startsWith(QLatin1String("You Do Not Have Permission")), qPrintable(error));
    }

    void readsStayInTheAgency_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TCall>("call");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const TCall &c : RightsCalls()) {
                // Calls that need "nothing" are left out here along with the changing ones.
                const QString need = ExpectedOf(c.cls, c.method.name).need;
                if (need == QLatin1String("view") || need == QLatin1String("lookup"))
                    QTest::addRow("%s %s.%s", qPrintable(TestDatabases::EngineName(e)), qPrintable(c.cls),
                                  qPrintable(c.method.name))
                        << e << c;
            }
    }
    // Agency 2's administrator, with every right in its agency, asks each
    // read method for agency 1's keys: nothing of agency 1's comes back.
    void readsStayInTheAgency()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TCall, call);
        TTransportClient &client = Session(engine, m_agency2[int(engine)], QStringLiteral("ADMIN2"));
        // Key 1 fits most of agency 1's marked rows and 1000 its ledger account, so each method is
        // asked for both.
        for (qint64 key : {1, 1000}) {
            // Errors are part of the answer, so a message that quotes one of agency 1's rows fails
            // the test as well.
            const QString answer = Answer(client, call, ArgsFor(call, key));
            QVERIFY2(!answer.contains(kMarker), qPrintable(answer.left(400)));
        }
    }

    // With other agencies' users logged in, agency 3's administrator sees
    // its own session only, and not the server's log.
    void statusShowsTheAgencyOnly_data() { EngineRows(); }
    void statusShowsTheAgencyOnly()
    {
        QFETCH(TSqlEngine, engine);
        // The two results are dropped; the log-ins matter, since m_clients keeps these sessions
        // open while the third user asks for the status.
        Session(engine, m_agency1[int(engine)], QStringLiteral("VIEWONLY"));
        Session(engine, m_agency2[int(engine)], QStringLiteral("ADMIN2"));
        TTransportClient &c = Session(engine, m_agency3[int(engine)], QStringLiteral("ADMIN3"));
        const QString status = c.Call(QStringLiteral("TVeskoAppServerMethods.GetStatus")).AsText();
        // The status has one line a session, each ended by a line break, so one break means one
        // session.
        QCOMPARE(status.count(QStringLiteral("\r\n")), 1);
        const QJsonObject json =
            QJsonDocument::fromJson(c.Call(QStringLiteral("TVeskoAppServerMethods.GetServerStatusJSON")).AsText().toUtf8())
                .object();
        QCOMPARE(json.value(QStringLiteral("Sessions")).toArray().size(), 1);
        // A log that is absent from the answer reads as an empty array, so leaving it out and
        // sending it empty both pass.
        QVERIFY(json.value(QStringLiteral("StandardLog")).toObject().value(QStringLiteral("Log")).toArray().isEmpty());
        QVERIFY(json.value(QStringLiteral("CriticalLog"))
                    .toObject()
                    .value(QStringLiteral("CriticalLog"))
                    .toArray()
                    .isEmpty());
    }
};

// Runs the tests with an application object that has no windows. The .moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_AppServerRights)
#include "tst_AppServerRights.moc"
