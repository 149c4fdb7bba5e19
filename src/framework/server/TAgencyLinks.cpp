/*
 * Finds the table a link column points to and stops a link from naming another agency's row.
 * WrittenTable takes the table from a statement's text, Of turns a column, together with that
 * table where it matters, into a TTarget, and Require looks up who owns the key in that target.
 * Require remembers the keys it let through in two sets, which hold for one agency at a time;
 * Forget empties only one of them.
 */
#include "framework/server/TAgencyLinks.h"

#include "platform/Exception.h"
#include "platform/sql/TSqlTransaction.h"

#include <QHash>

const TAgencyLinks::TTarget *TAgencyLinks::Of(const QString &UpperColumn)
{
    // Built once and not changed afterwards, so the pointers handed out stay valid while the
    // program runs. Keys are compared exactly: "Client_LinkNo" finds nothing.
    static const QHash<QString, TTarget> targets = [] {
        // Shared by several columns below. Links to the same profile under different column names
        // thus get the same table, and one remembered answer serves them all in Require.
        const TTarget profile{QStringLiteral("Profile"), QStringLiteral("ProfileNo"), QStringLiteral("Profile"),
                               QStringLiteral("PROFILENO_GENERATOR")};
        const TTarget payment{QStringLiteral("Payment"), QStringLiteral("PaymentNo"), QStringLiteral("Payment"),
                               QStringLiteral("PAYMENTNO_GENERATOR")};
        return QHash<QString, TTarget>{
            {QStringLiteral("PROFILE_LINKNO"), profile},
            {QStringLiteral("CLIENT_LINKNO"), profile},
            {QStringLiteral("VENDOR_LINKNO"), profile},
            {QStringLiteral("AGENT_LINKNO"), profile},
            {QStringLiteral("PRIMARYAGENT_LINKNO"), profile},
            {QStringLiteral("PAYORPROFILE_LINKNO"), profile},
            // The agent who made a reservation card, as the card search reads it.
            {QStringLiteral("CREATEAGENT_LINKNO"), profile},
            // A booking's reservation and a reservation's amounts, providers,
            // passengers and fields.
            {QStringLiteral("RESERVATION_LINKNO"),
             {QStringLiteral("ResCardReservation"), QStringLiteral("ReservationNo"), QStringLiteral("Reservation"),
              QStringLiteral("RESERVATIONNO_GENERATOR")}},
            // A reservation's or a provider's passenger is one of the card's.
            {QStringLiteral("RESCARDPASSENGER_LINKNO"),
             {QStringLiteral("ResCardPassengers"), QStringLiteral("ResCardPassengerNo"), QStringLiteral("Res Card Passenger"),
              QStringLiteral("RESCARDPASSENGERNO_GENERATOR")}},
            {QStringLiteral("GROUPS_LINKNO"),
             {QStringLiteral("Groups"), QStringLiteral("GroupNo"), QStringLiteral("Group"),
              QStringLiteral("GROUPNO_GEN")}},
            {QStringLiteral("INVOICE_LINKNO"),
             {QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), QStringLiteral("Invoice"),
              QStringLiteral("INVOICENO_GENERATOR")}},
            {QStringLiteral("BOOKING_LINKNO"),
             {QStringLiteral("Booking"), QStringLiteral("BookingNo"), QStringLiteral("Booking"),
              QStringLiteral("BOOKINGNO_GENERATOR")}},
            {QStringLiteral("PAYMENT_LINKNO"), payment},
            // A deposit's lines: the deposit and the receipts it holds are payments.
            {QStringLiteral("DEPOSIT_LINKNO"), payment},
            {QStringLiteral("RECEIPT_LINKNO"), payment},
            {QStringLiteral("PASSENGER_LINKNO"),
             {QStringLiteral("Passenger"), QStringLiteral("PassengerNo"), QStringLiteral("Passenger"),
              QStringLiteral("PASSENGERNO_GENERATOR")}},
            {QStringLiteral("ADDRESS_LINKNO"),
             {QStringLiteral("Address"), QStringLiteral("AddressNo"), QStringLiteral("Address"),
              QStringLiteral("ADDRESSNO_GENERATOR")}},
            {QStringLiteral("ACTIVITY_LINKNO"),
             {QStringLiteral("Activity"), QStringLiteral("ActivityNo"), QStringLiteral("Activity"),
              QStringLiteral("ACTIVITYNO_GEN")}},
            {QStringLiteral("ATTACHMENT_LINKNO"),
             {QStringLiteral("Attachment"), QStringLiteral("AttachNo"), QStringLiteral("Attachment"),
              QStringLiteral("ATTACHNO_GEN")}},
            {QStringLiteral("RESCARD_LINKNO"),
             {QStringLiteral("ResCard"), QStringLiteral("ResCardNo"), QStringLiteral("Res Card"),
              QStringLiteral("RESCARDNO_GENERATOR")}},
            {QStringLiteral("JERECORD_LINKNO"),
             {QStringLiteral("JE"), QStringLiteral("JERecordNo"), QStringLiteral("Journal Entry"),
              QStringLiteral("JENO_GENERATOR")}},
            {QStringLiteral("USERPROFILE_LINKNO"),
             {QStringLiteral("UserProfile"), QStringLiteral("UserProfileNo"), QStringLiteral("User"),
              QStringLiteral("USERPROFILENO_GEN")}},
        };
    }();
    const auto it = targets.constFind(UpperColumn);
    return it == targets.constEnd() ? nullptr : &*it;
}

const TAgencyLinks::TTarget *TAgencyLinks::Of(const QString &UpperColumn, const QString &UpperTable)
{
    // Columns whose table depends on the table written: a provider is a
    // vendor's profile in a vendor's provider list, a reservation card's
    // service provider in its segments and provider passengers.
    static const QHash<std::pair<QString, QString>, TTarget> byTable = [] {
        const TTarget cardProvider{QStringLiteral("ResCardProvider"), QStringLiteral("ProviderNo"),
                                    QStringLiteral("Provider"), QStringLiteral("PROVIDERNO_GENERATOR")};
        // The first entry copies the Profile target through the one-argument Of, so PROFILE_LINKNO
        // must stay in that list: its result is dereferenced here.
        return QHash<std::pair<QString, QString>, TTarget>{
            {{QStringLiteral("PROFPROVLINK"), QStringLiteral("PROVIDER_LINKNO")}, *Of(QStringLiteral("PROFILE_LINKNO"))},
            {{QStringLiteral("RESCARDSEGMENT"), QStringLiteral("PROVIDER_LINKNO")}, cardProvider},
            {{QStringLiteral("RESPROVPASSENGERS"), QStringLiteral("PROVIDER_LINKNO")}, cardProvider},
        };
    }();
    // The table comes first in the key although it is the second argument. PROVIDER_LINKNO in a
    // table not listed here falls through to the other Of, which does not list it, and gives
    // nullptr; CLIENT_LINKNO gives Profile whatever the table.
    const auto it = byTable.constFind({UpperTable, UpperColumn});
    return it == byTable.constEnd() ? Of(UpperColumn) : &*it;
}

QString TAgencyLinks::WrittenTable(const QString &Sql)
{
    // The module's own statement text: "insert into <table>" or "update <table>".
    const QStringList words = Sql.simplified().section(QLatin1Char('('), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The text was cut at the first parenthesis to part the table from its column list: "insert
    // into Invoice(InvoiceNo) values (1)" leaves three words, the last of them Invoice, and the
    // result is INVOICE. The size tests keep words[at] inside the list.
    qsizetype at = -1;
    if (words.size() >= 3 && words[0].compare(u"insert", Qt::CaseInsensitive) == 0
        && words[1].compare(u"into", Qt::CaseInsensitive) == 0)
        at = 2;
    else if (words.size() >= 2 && words[0].compare(u"update", Qt::CaseInsensitive) == 0)
        at = 1;
    return at < 0 ? QString() : words[at].toUpper();
}

void TAgencyLinks::Require(TSqlTransaction &T, const TTarget &Target, qint64 Key, qint64 AgencyNo,
                           const std::function<QString(const QString &)> &Expand)
{
    // Negative keys pass like zero, without a look-up.
    if (Key <= 0)
        return;
    // A remembered key does not say for which agency it was checked, so both sets must be emptied
    // before they serve another one.
    if (m_ownedAgency != AgencyNo) {
        m_owned.clear();
        m_passed.clear();
        m_ownedAgency = AgencyNo;
    }
    const TKey seen{Target.Table, Key};
    if (m_passed.contains(seen) || m_owned.contains(seen))
        return;
    // Only the owner is asked: whether a row of another agency exists is
    // never told apart from a row that does not exist.
    const QString sql =
        Expand(QStringLiteral("select Agency_LinkNo from %1 where %2=:KeyValue").arg(Target.Table, Target.KeyColumn));
    // The key travels as a parameter; only the target's table and column names are put into the
    // text.
    const QList<QVariantList> rows = T.SelectRows(sql, {{QStringLiteral("KeyValue"), Key}});
    // For agency 7 and Profile key 500: owner 7 leaves own true, no row or a NULL owner passes
    // with own false, and owner 9 raises "Profile 500 Not Found".
    bool own = !rows.isEmpty();
    for (const QVariantList &row : rows) {
        const QVariant owner = row.value(0);
        // The exception leaves before the insert at the end, so a refused key is not remembered
        // and is looked up again next time.
        if (!owner.isNull() && owner.toLongLong() != AgencyNo)
            throw Exception(QStringLiteral("%1 %2 Not Found").arg(Target.Noun).arg(Key));
        own = own && !owner.isNull();
    }
    // Bounded, for a module serving a long session.
    constexpr qsizetype kMostRemembered = 20000;
    // A key that passed without a proven owner goes into the set Forget empties, because a later
    // look-up may find an owner for it.
    QSet<TKey> &kept = own ? m_owned : m_passed;
    // Emptying a full set costs only repeated look-ups. The limit applies to each set by itself.
    if (kept.size() >= kMostRemembered)
        kept.clear();
    kept.insert(seen);
}
