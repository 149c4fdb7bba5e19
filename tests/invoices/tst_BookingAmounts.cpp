/*
 * Pins down how a booking's fare, taxes, commission, GST, discount, currency and remit figures
 * follow from one another, mostly by setting fields of a TBookingAmounts, calling one handler and
 * comparing the results. A test slot with a partner ending in _data runs once per row of that
 * partner. Country rules and default rates come from two process-wide objects, which are cleared
 * around each run. Some tests go through an in-memory booking row, and the last one through a real
 * database. Amounts are whole cents; tax and commission rates are hundredths of a percent, so 500
 * is 5 %.
 */
#include "../setup/SetupFixture.h"

#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TBookingAmounts.h"
#include "invoices/client/TBookingTicketNumbers.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest/QtTest>

#include <optional>

namespace {

using Rates = QList<int>;
using Cents = QList<qint64>;

// A booking row with the amount columns of the invoice's booking level.
void MakeBooking(TClientDataSet &Ds)
{
    // CreateDataSet fixes the columns, so a test that needs more of them, as storedRemit does, has
    // to add its definitions before it calls this function.
    for (const char *name :
         {"TotalFare", "CommAmt", "FaceValue", "HighFare", "LowFare", "FinalPayAmt", "FinalPayCommAmt", "Tax1Amt",
          "Tax2Amt", "Tax3Amt", "Tax4Amt", "GSTAmt", "QSTAmt", "ClientGSTAmt", "ConvTotalFare", "ConvCommAmt",
          "ConvFaceValue", "ConvTax1Amt", "ConvTax2Amt", "ConvTax3Amt", "ConvTax4Amt", "ConvGSTAmt", "ConvQSTAmt",
          "RemitAmount"})
        Ds.FieldDefs().Add(QString::fromLatin1(name), ftLargeint);
    for (const char *name : {"Tax1Rate", "Tax2Rate", "Tax3Rate", "Tax4Rate", "GSTRate", "QSTRate", "ClientGSTRate",
                             "CommRate", "ConvRate"})
        Ds.FieldDefs().Add(QString::fromLatin1(name), ftInteger);
    Ds.FieldDefs().Add(QStringLiteral("ConvCurrCode"), ftString, 3);
    Ds.CreateDataSet();
    Ds.Append();
    // ConvRate and ConvCurrCode stay null, as for a booking with no foreign currency; loadAndSave
    // relies on it when it expects a blank rate. The other columns get 0, including those a caller
    // defined beforehand, so the caller sets its own values afterwards.
    for (int i = 0; i < Ds.FieldCount(); ++i)
        if (Ds.Fields(i)->FieldName() != QLatin1String("ConvRate") &&
            Ds.Fields(i)->FieldName() != QLatin1String("ConvCurrCode"))
            Ds.Fields(i)->SetAsLargeInt(0);
    Ds.Post();
}

// Builds the agent shares with columns in the order Rate, Amount, DatePaid, which AppendRecord in
// agentAmounts fills by position.
void MakeAgents(TClientDataSet &Ds)
{
    Ds.FieldDefs().Add(QStringLiteral("Rate"), ftInteger);
    Ds.FieldDefs().Add(QStringLiteral("Amount"), ftLargeint);
    Ds.FieldDefs().Add(QStringLiteral("DatePaid"), ftDateTime);
    Ds.CreateDataSet();
}

// Edits the current row and posts it at once, so the dataset must already stand on a row, as it
// does after MakeBooking.
void SetRow(TClientDataSet &Ds, const QString &Name, const QVariant &Value)
{
    Ds.Edit();
    Ds.FieldByName(Name)->SetValue(Value);
    Ds.Post();
}

qint64 Col(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name))->AsLargeInt();
}

} // namespace

class tst_BookingAmounts : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("bookingamounts")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Qt Test calls this before each data row, not just before each test function. A country or
    // default rate set by one row would otherwise change the sums of the next.
    void init()
    {
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
    }
    void cleanup()
    {
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
    }

    void recalc_data()
    {
        // Each row below has to stream its values in this order and with these exact types, hence
        // the LL suffixes and the typed lists.
        QTest::addColumn<int>("country");
        QTest::addColumn<qint64>("totalFare");
        QTest::addColumn<qint64>("faceValue");
        QTest::addColumn<Rates>("taxRates");
        QTest::addColumn<Cents>("taxAmts");
        QTest::addColumn<int>("chargeGST"); // bit N: tax N+1 is flat and bears client GST
        QTest::addColumn<int>("clientGSTRate");
        QTest::addColumn<int>("commRate"); // -1: blank
        QTest::addColumn<qint64>("commission");
        QTest::addColumn<int>("gstRate");
        QTest::addColumn<int>("qstRate");
        // 0 is ARC, 1 supplier and 2 commission tracking.
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<Cents>("wantTaxes");
        QTest::addColumn<qint64>("wantClientGST");
        QTest::addColumn<qint64>("wantTotalTax");
        QTest::addColumn<qint64>("wantBase");
        QTest::addColumn<qint64>("wantCommission");
        QTest::addColumn<qint64>("wantGST");
        QTest::addColumn<qint64>("wantQST");
        QTest::addColumn<qint64>("wantNetRemit");

        // The fare contains the tax: 10500 * 5/105 = 500, which leaves a base of 10000. Commission
        // is 1000, GST is 5 % of that commission, 50, and net remit is 1000 + 50 - 10500 = -9450.
        QTest::newRow("tax included at 5 %, commission 10 %, GST 5 %")
            << 2 << 10500LL << 0LL << Rates{500, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 1000 << 0LL << 500 << 0
            << 0 << Cents{500, 0, 0, 0} << 0LL << 500LL << 10000LL << 1000LL << 50LL << 0LL << -9450LL;
        // Both rates apply to one base, 10800 / 1.08 = 10000, which gives 500 and 300; taking them
        // out one after the other would give different figures.
        QTest::newRow("two rates share the included tax")
            << 1 << 10800LL << 0LL << Rates{500, 300, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 0 << 0LL << 0 << 0 << 0
            << Cents{500, 300, 0, 0} << 0LL << 800LL << 10000LL << 0LL << 0LL << 0LL << -10800LL;
        // Bit 0 marks tax 1 as flat. Client GST is taken out of the whole fare, flat tax included:
        // 11000 * 5/105 = 523.8, so 524. Total tax is then 500 + 524 = 1024.
        QTest::newRow("flat tax bearing client GST")
            << 2 << 11000LL << 0LL << Rates{0, 0, 0, 0} << Cents{500, 0, 0, 0} << 1 << 500 << 0 << 0LL << 0 << 0 << 0
            << Cents{500, 0, 0, 0} << 524LL << 1024LL << 9976LL << 0LL << 0LL << 0LL << -11000LL;
        // The flat 1100 comes off first, and 5 % is contained in the remaining 10500 as 500. Taken
        // out of the full 11600 it would be 552.
        QTest::newRow("flat tax beside a rated one")
            << 1 << 11600LL << 0LL << Rates{0, 500, 0, 0} << Cents{1100, 0, 0, 0} << 0 << 0 << 0 << 0LL << 0 << 0 << 0
            << Cents{1100, 500, 0, 0} << 0LL << 1600LL << 10000LL << 0LL << 0LL << 0LL << -11600LL;
        // At 100 % the tax is half of the fare, 2.5, and goes to the even 2. In the commission
        // rate row below a half rounds up instead.
        QTest::newRow("included tax made whole half to even")
            << 1 << 5LL << 0LL << Rates{10000, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 0 << 0LL << 0 << 0 << 0
            << Cents{2, 0, 0, 0} << 0LL << 2LL << 3LL << 0LL << 0LL << 0LL << -5LL;
        // GST is taken from the face value, 10500 * 5/105 = 500, but still subtracted from the
        // total fare for the base of 9500. The next row has the same input in country 2 and gets
        // 10000 * 5/105 = 476.
        QTest::newRow("client GST on the face value in country 4")
            << 4 << 10000LL << 10500LL << Rates{0, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 500 << 0 << 0LL << 0 << 0
            << 0 << Cents{0, 0, 0, 0} << 500LL << 500LL << 9500LL << 0LL << 0LL << 0LL << -10000LL;
        QTest::newRow("client GST on the total fare in country 2")
            << 2 << 10000LL << 10500LL << Rates{0, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 500 << 0 << 0LL << 0 << 0
            << 0 << Cents{0, 0, 0, 0} << 476LL << 476LL << 9524LL << 0LL << 0LL << 0LL << -10000LL;
        // The base of 10000 is known, but with no rate the commission isn't derived from it: 1234
        // stays and net remit is 1234 - 10500 = -9266.
        QTest::newRow("blank commission rate keeps a typed commission")
            << 1 << 10500LL << 0LL << Rates{500, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << -1 << 1234LL << 0 << 0
            << 0 << Cents{500, 0, 0, 0} << 0LL << 500LL << 10000LL << 1234LL << 0LL << 0LL << -9266LL;
        // 12340 * 2.5 % = 308.5 gives 309; rounding to even would give 308.
        QTest::newRow("commission rate rounds halves away from zero")
            << 1 << 12340LL << 0LL << Rates{0, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 250 << 0LL << 0 << 0 << 0
            << Cents{0, 0, 0, 0} << 0LL << 0LL << 12340LL << 309LL << 0LL << 0LL << -12031LL;
        // The 5 % GST rate is set but ignored, so net remit is 1000 - 10000.
        QTest::newRow("no GST outside countries 2 to 8")
            << 1 << 10000LL << 0LL << Rates{0, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 1000 << 0LL << 500 << 0 << 0
            << Cents{0, 0, 0, 0} << 0LL << 0LL << 10000LL << 1000LL << 0LL << 0LL << -9000LL;
        // 1000 * 9.975 % = 99.75, so 100. QST is on the commission alone: with the 50 of GST added
        // to it the result would be 105.
        QTest::newRow("QST in thousandths of a percent")
            << 2 << 10000LL << 0LL << Rates{0, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 1000 << 0LL << 500 << 9975
            << 0 << Cents{0, 0, 0, 0} << 0LL << 0LL << 10000LL << 1000LL << 50LL << 100LL << -8850LL;
        // Same input as the row before, but the fare drops out of the net: 1000 + 50 + 100 = 1150.
        QTest::newRow("commission tracking: net remit is what the vendor owes")
            << 2 << 10000LL << 0LL << Rates{0, 0, 0, 0} << Cents{0, 0, 0, 0} << 0 << 0 << 1000 << 0LL << 500 << 9975
            << 2 << Cents{0, 0, 0, 0} << 0LL << 0LL << 10000LL << 1000LL << 50LL << 100LL << 1150LL;
    }

    void recalc()
    {
        QFETCH(int, country);
        QFETCH(qint64, totalFare);
        QFETCH(qint64, faceValue);
        QFETCH(Rates, taxRates);
        QFETCH(Cents, taxAmts);
        QFETCH(int, chargeGST);
        QFETCH(int, clientGSTRate);
        QFETCH(int, commRate);
        QFETCH(qint64, commission);
        QFETCH(int, gstRate);
        QFETCH(int, qstRate);
        QFETCH(int, submitTo);
        // The country and the GST flags have to be in place before RecalcAmounts, as the GST
        // results of the rows depend on them.
        TSessionValues::Current().CountryVersionNo = country;
        TSessionValues::Current().QSTMinimum = 100;
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.Tax1ChargeGST = chargeGST & 1;
        g.Tax2ChargeGST = chargeGST & 2;
        g.Tax3ChargeGST = chargeGST & 4;
        g.Tax4ChargeGST = chargeGST & 8;

        TBookingAmounts a;
        a.SubmitToIndex = submitTo;
        a.Edits.TotalFare = totalFare;
        a.Edits.FaceValue = faceValue;
        for (int n = 0; n < 4; ++n) {
            a.Edits.TaxRate[n] = taxRates[n];
            a.Edits.TaxAmt[n] = taxAmts[n];
        }
        a.Edits.ClientGSTRate = clientGSTRate;
        // Blank and 0 are different values for the rate, and an int column can't be blank, so the
        // table uses -1 for it.
        a.Edits.CommissionRate = commRate < 0 ? std::nullopt : std::optional<qint32>(commRate);
        a.Edits.Commission = commission;
        a.Edits.GSTRate = gstRate;
        a.Edits.QSTRate = qstRate;
        a.RecalcAmounts();

        QTEST(Cents(a.Edits.TaxAmt.begin(), a.Edits.TaxAmt.end()), "wantTaxes");
        QTEST(a.Edits.ClientGSTAmt, "wantClientGST");
        QTEST(a.Edits.TotalTaxAmt, "wantTotalTax");
        QTEST(a.Edits.BaseFare, "wantBase");
        QTEST(a.Edits.Commission, "wantCommission");
        QTEST(a.Edits.GSTAmt, "wantGST");
        QTEST(a.Edits.QSTAmt, "wantQST");
        QTEST(a.Edits.NetRemit, "wantNetRemit");
        QCOMPARE(a.Edits.BookingCommission, a.Edits.Commission);
        QCOMPARE(a.Edits.CommissionRate.has_value(), commRate >= 0);
        // With a face value the discount is the total less the face value. In the country 4 row
        // that is 10000 - 10500 = -500, and OrigComm is 10500 - 10000 = 500. Without one OrigComm
        // is blank rather than 0.
        if (faceValue != 0) {
            QCOMPARE(a.Edits.Discount, totalFare - faceValue);
            QCOMPARE(a.Edits.OrigComm, std::optional<qint64>(faceValue + a.Edits.NetRemit));
        } else {
            QCOMPARE(a.Edits.Discount, 0);
            QVERIFY(!a.Edits.OrigComm);
        }
    }

    void netRemitOfCardPaidClient_data()
    {
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<QString>("clientPayStatus");
        QTest::addColumn<bool>("paidByCC");
        QTest::addColumn<qint64>("want");
        // Leaving the fare out, for a net of 1000, takes both a closed client status (C) and
        // payment by card. The two rows of -9000 lack one condition each and get 1000 - 10000;
        // commission tracking needs neither.
        QTest::newRow("ARC, paid by card") << 0 << "C" << true << 1000LL;
        QTest::newRow("supplier, paid by card") << 1 << "C" << true << 1000LL;
        QTest::newRow("ARC, open") << 0 << "O" << true << -9000LL;
        QTest::newRow("ARC, paid otherwise") << 0 << "C" << false << -9000LL;
        QTest::newRow("commission tracking") << 2 << "O" << false << 1000LL;
    }

    void netRemitOfCardPaidClient()
    {
        QFETCH(int, submitTo);
        QFETCH(QString, clientPayStatus);
        QFETCH(bool, paidByCC);
        TBookingAmounts a;
        a.SubmitToIndex = submitTo;
        a.ClientPayStatus = clientPayStatus;
        a.ClientPaidByCC = paidByCC;
        a.Edits.TotalFare = 10000;
        a.Edits.FaceValue = 12000; // never part of the figure
        a.Edits.Commission = 1000;
        QTEST(a.CalcNetRemit(), "want");
    }

    // The remit stored with a saved booking: the same figure as the booking's
    // amounts loaded in full give.
    void storedRemit_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("clientPayStatus");
        QTest::addColumn<QString>("paidByCC");
        QTest::addColumn<qint64>("want");
        // 5000 commission less the 50000 fare. In a GST country the stored 700 and 300 are added,
        // which gives -44000. A refund row gets the same figure because the columns are given the
        // same positive values whatever the type.
        QTest::newRow("sale") << "S" << 1 << "A" << "O" << "N" << -45000LL;
        QTest::newRow("refund") << "R" << 1 << "A" << "O" << "N" << -45000LL;
        QTest::newRow("GST country") << "S" << 2 << "A" << "O" << "N" << -44000LL;
        QTest::newRow("GST amounts outside GST countries") << "S" << 1 << "A" << "O" << "N" << -45000LL;
        QTest::newRow("refund in a GST country") << "R" << 2 << "A" << "O" << "N" << -44000LL;
        // With the client paid by card the fare drops out: 5000 + 700 + 300 = 6000.
        QTest::newRow("supplier, paid by card") << "S" << 2 << "S" << "C" << "Y" << 6000LL;
        QTest::newRow("ARC, open, card") << "S" << 1 << "A" << "O" << "Y" << -45000LL;
        QTest::newRow("commission tracking") << "S" << 1 << "C" << "O" << "N" << 5000LL;
    }

    void storedRemit()
    {
        QFETCH(QString, invoiceType);
        QFETCH(int, country);
        QFETCH(QString, submitTo);
        QFETCH(QString, clientPayStatus);
        QFETCH(QString, paidByCC);
        TSessionValues::Current().CountryVersionNo = country;
        TClientDataSet ds;
        for (const char *name : {"SubmitTo_LinkCode", "ClientPayStatus_LinkCode", "ClientPaidByCC"})
            ds.FieldDefs().Add(QString::fromLatin1(name), ftString, 1);
        MakeBooking(ds);
        ds.Edit();
        ds.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->SetAsString(submitTo);
        ds.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->SetAsString(clientPayStatus);
        ds.FieldByName(QStringLiteral("ClientPaidByCC"))->SetAsString(paidByCC);
        ds.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(50000);
        ds.FieldByName(QStringLiteral("CommAmt"))->SetAsLargeInt(5000);
        ds.FieldByName(QStringLiteral("GSTAmt"))->SetAsLargeInt(700);
        ds.FieldByName(QStringLiteral("QSTAmt"))->SetAsLargeInt(300);
        // Tax and face value are filled in though no expected figure contains them, which shows
        // that neither enters the remit.
        ds.FieldByName(QStringLiteral("Tax1Amt"))->SetAsLargeInt(1200);
        ds.FieldByName(QStringLiteral("FaceValue"))->SetAsLargeInt(60000);
        ds.Post();
        const qint64 stored = TBookingAmounts::StoredRemit(ds, invoiceType);
        QTEST(stored, "want");
        TBookingAmounts loaded;
        loaded.InvoiceType = invoiceType;
        // The row stores letters, the amounts object an index; S and C are mapped and anything
        // else counts as ARC. Type, index and pay status are set before Load so that NetRemit can
        // take them into account.
        loaded.SubmitToIndex = submitTo == u"S" ? TBookingAmounts::SubmitSupplier
                               : submitTo == u"C" ? TBookingAmounts::SubmitCommTracking
                                                  : TBookingAmounts::SubmitARC;
        loaded.ClientPayStatus = clientPayStatus;
        loaded.ClientPaidByCC = paidByCC == u"Y";
        loaded.Load(ds);
        // Load turns a refund's figures over, so its NetRemit is multiplied by the sign for the
        // comparison: 50000 and 5000 load as -50000 and -5000, net to 45000 and end at -45000.
        QCOMPARE(stored, loaded.Edits.NetRemit * loaded.FareSign());
    }

    void loadAndSave_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("sign");
        QTest::newRow("sale") << "S" << 2 << 1;
        QTest::newRow("refund") << "R" << 2 << -1;
        QTest::newRow("refund outside GST countries") << "R" << 1 << -1;
    }

    void loadAndSave()
    {
        QFETCH(QString, invoiceType);
        QFETCH(int, country);
        QFETCH(int, sign);
        TSessionValues::Current().CountryVersionNo = country;
        // Makes tax 2 a flat tax bearing GST, so that its stored rate of 700 must vanish on load.
        TGlobalDefaults::Instance().Tax2ChargeGST = true;
        TClientDataSet b;
        MakeBooking(b);
        b.Edit();
        const QList<std::pair<const char *, qint64>> stored = {
            {"TotalFare", 11000}, {"CommAmt", 900},   {"FaceValue", 12000},    {"Tax1Amt", 400},
            {"Tax2Amt", 100},     {"ClientGSTAmt", 500}, {"GSTAmt", 45},        {"QSTAmt", 90},
            {"ConvTotalFare", 8000}, {"ConvTax1Amt", 300}, {"ConvTax2Amt", 70}, {"HighFare", 15000}};
        // A refund's row is stored negative; the expectations after Load are the same positive
        // figures for either sign.
        for (const auto &[name, value] : stored)
            b.FieldByName(QString::fromLatin1(name))->SetAsLargeInt(value * sign);
        b.FieldByName(QStringLiteral("Tax1Rate"))->SetAsInteger(400);
        b.FieldByName(QStringLiteral("Tax2Rate"))->SetAsInteger(700);
        // A zero rate beside a commission of 900 is how a typed commission is stored; it comes
        // back as a blank rate.
        b.FieldByName(QStringLiteral("CommRate"))->SetAsInteger(0);
        b.FieldByName(QStringLiteral("ConvCurrCode"))->SetAsString(QStringLiteral("EUR"));
        b.Post();

        TBookingAmounts a;
        a.InvoiceType = invoiceType;
        a.Load(b);
        const TBookingAmountEdits &e = a.Edits;
        QCOMPARE(e.TotalFare, 11000);
        QCOMPARE(e.Commission, 900);
        QCOMPARE(e.TaxAmt[0], 400);
        QCOMPARE(e.High, 15000);
        const bool gst = country == 2;
        QCOMPARE(e.ClientGSTAmt, gst ? 500 : 0);
        QCOMPARE(e.GSTAmt, gst ? 45 : 0);
        // 400 + 100 + 500 of stored client GST. The total is 1000 in country 1 as well, although
        // ClientGSTAmt reads 0 there.
        QCOMPARE(e.TotalTaxAmt, 1000);
        QCOMPARE(e.BaseFare, 10000);
        // Converted fare 8000 less the converted taxes 300 and 70.
        QCOMPARE(e.ConvBaseFare, 7630);
        // A flat tax bearing GST shows no rate; a second rate hides the single one.
        QCOMPARE(e.TaxRate[0], 400);
        QCOMPARE(e.TaxRate[1], 0);
        QCOMPARE(e.SingleTaxRate, 0);
        QVERIFY(!e.CommissionRate); // a typed commission
        QVERIFY(!e.ConvRate);
        QCOMPARE(e.ConvCurrCode, QStringLiteral("EUR"));
        QCOMPARE(e.Discount, -1000);
        // 12000 face value - 11000 fare + 900 commission; the GST and QST amounts have no part in
        // it.
        QCOMPARE(e.OrigComm, std::optional<qint64>(1900));
        QCOMPARE(e.BookingCommission, 900);

        // No handler is called after these edits, so Save writes the fields as they stand: the
        // commission stays 900 although the fare fell.
        a.Edits.TotalFare = 10000;
        a.Edits.ConvCurrCode.clear();
        b.Edit();
        a.Save(b);
        b.Post();
        QCOMPARE(Col(b, "TotalFare"), 10000 * sign);
        QCOMPARE(Col(b, "CommAmt"), 900 * sign);
        QCOMPARE(Col(b, "Tax1Amt"), 400 * sign);
        QCOMPARE(Col(b, "ClientGSTAmt"), gst ? 500 * sign : 0);
        QCOMPARE(Col(b, "QSTAmt"), gst ? 90 * sign : 0);
        // What the vendor is owed is kept with the amounts: commission, GST and QST less the fare.
        QCOMPARE(Col(b, "RemitAmount"), (900 + (gst ? 45 + 90 : 0) - 10000) * sign);
        // The 700 stored before is overwritten, since Load had dropped that rate.
        QCOMPARE(Col(b, "Tax2Rate"), 0);
        QCOMPARE(Col(b, "CommRate"), 0);
        // A blank conversion rate and an emptied code go back as null, whereas the blank
        // commission rate above is stored as 0.
        QVERIFY(b.FieldByName(QStringLiteral("ConvRate"))->IsNull());
        QVERIFY(b.FieldByName(QStringLiteral("ConvCurrCode"))->IsNull());
    }

    void singleTaxRateOnLoad_data()
    {
        QTest::addColumn<int>("tax2Rate");
        QTest::addColumn<int>("clientGSTRate");
        QTest::addColumn<int>("want");
        // The single rate is shown while tax 1 is the sole rate; a second tax rate or a client GST
        // rate makes it 0.
        QTest::newRow("tax 1 alone") << 0 << 0 << 500;
        QTest::newRow("a second tax rate") << 300 << 0 << 0;
        QTest::newRow("a client GST rate") << 0 << 500 << 0;
    }

    void singleTaxRateOnLoad()
    {
        QFETCH(int, tax2Rate);
        QFETCH(int, clientGSTRate);
        TClientDataSet b;
        MakeBooking(b);
        SetRow(b, QStringLiteral("Tax1Rate"), 500);
        SetRow(b, QStringLiteral("Tax2Rate"), tax2Rate);
        SetRow(b, QStringLiteral("ClientGSTRate"), clientGSTRate);
        SetRow(b, QStringLiteral("CommRate"), 1000);
        TBookingAmounts a;
        a.Load(b);
        QTEST(a.Edits.SingleTaxRate, "want");
        QCOMPARE(a.Edits.CommissionRate, std::optional<qint32>(1000));
    }

    void agentAmounts_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<qint64>("commission");
        QTest::addColumn<qint64>("wantRated");
        // Half of 1235 is 617.5 and rounds away from zero, to 618 for a sale and -618 for a
        // refund. The commission is edited positive in both cases, and the sign is applied on
        // writing the agent row.
        QTest::newRow("sale") << "S" << 1235LL << 618LL;
        QTest::newRow("refund stored negative") << "R" << 1000LL << -500LL;
        QTest::newRow("refund, half a cent") << "R" << 1235LL << -618LL;
    }

    void agentAmounts()
    {
        QFETCH(QString, invoiceType);
        QFETCH(qint64, commission);
        TClientDataSet agents;
        MakeAgents(agents);
        agents.AppendRecord({5000, 0, QVariant()});
        agents.AppendRecord({5000, 777, QDateTime(QDate(2026, 1, 5), QTime(0, 0))}); // paid: kept
        agents.AppendRecord({0, 333, QVariant()});                                   // no rate: kept
        TBookingAmounts a;
        a.InvoiceType = invoiceType;
        // A plain pointer to a local dataset: agents is declared before a and so outlives it.
        a.AgentRows = &agents;
        a.Edits.TotalFare = 20000;
        a.Edits.Commission = commission;
        a.CommissionChanged();
        agents.First();
        QTEST(Col(agents, "Amount"), "wantRated");
        agents.Next();
        QCOMPARE(Col(agents, "Amount"), 777);
        agents.Next();
        QCOMPARE(Col(agents, "Amount"), 333);
    }

    void editHandlers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("wantTax1");
        QTest::addColumn<int>("wantTax1Rate");
        QTest::addColumn<int>("wantSingleRate");
        QTest::addColumn<qint64>("wantTotalTax");
        // The typed 700 goes to tax 1 and clears both rates. The flat 300 of tax 2 is added on
        // top, so the total reads 1000, not the 700 typed.
        QTest::newRow("total tax typed") << "totalTax" << 700LL << 0 << 0 << 1000LL;
        // The flat 300 is taken off the fare first: 11000 * 10/110 = 1000, plus 300 = 1300.
        QTest::newRow("single rate typed") << "singleRate" << 1000LL << 1000 << 1000 << 1300LL;
        // 11000 * 5/105 = 523.8, so 524, and the single rate follows tax 1's.
        QTest::newRow("tax 1 rate typed") << "tax1Rate" << 524LL << 500 << 500 << 824LL;
        // Typing the amount clears tax 1's own rate but leaves the single rate at 800.
        QTest::newRow("tax 1 amount typed") << "tax1Amt" << 250LL << 0 << 800 << 550LL;
    }

    void editHandlers()
    {
        QFETCH(QString, change);
        TBookingAmounts a;
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = 11300;
        e.TaxAmt = {200, 300, 0, 0}; // tax 2 flat
        e.TaxRate = {800, 0, 0, 0};
        e.SingleTaxRate = 800;
        if (change == QLatin1String("totalTax")) {
            e.TotalTaxAmt = 700;
            a.TotalTaxChanged();
        } else if (change == QLatin1String("singleRate")) {
            e.SingleTaxRate = 1000;
            a.SingleTaxRateChanged();
        } else if (change == QLatin1String("tax1Rate")) {
            e.TaxRate[0] = 500;
            a.TaxRateChanged(0);
        } else {
            e.TaxAmt[0] = 250;
            a.TaxAmtChanged(0);
        }
        QTEST(e.TaxAmt[0], "wantTax1");
        QTEST(e.TaxRate[0], "wantTax1Rate");
        QTEST(e.SingleTaxRate, "wantSingleRate");
        QTEST(e.TotalTaxAmt, "wantTotalTax");
        QCOMPARE(e.TaxAmt[1], 300);
    }

    void rateAndAmountPairs()
    {
        // Country 2 is needed for GST to be computed at all. The steps below build on one
        // another's state, so their order matters.
        TSessionValues::Current().CountryVersionNo = 2;
        TBookingAmounts a;
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = 10000;
        e.CommissionRate = 1000;
        e.GSTRate = 500;
        a.RecalcAmounts();
        QCOMPARE(e.GSTAmt, 50);
        // A typed GST amount drops the rate and survives recalculation.
        e.GSTAmt = 77;
        a.GSTAmtChanged();
        QCOMPARE(e.GSTRate, 0);
        QCOMPARE(e.GSTAmt, 77);
        // A typed rate starts from a zero amount.
        e.GSTRate = 700;
        a.GSTRateChanged();
        QCOMPARE(e.GSTAmt, 70);
        // A typed commission blanks the rate and is kept.
        e.Commission = 1500;
        a.CommissionChanged();
        QVERIFY(!e.CommissionRate);
        // Recalculates with a blank commission rate: the commission stays 1500 and the 7 % GST
        // follows it to 105.
        a.FareChanged();
        QCOMPARE(e.Commission, 1500);
        QCOMPARE(e.GSTAmt, 105);
        // A typed rate recalculates the commission; a blank rate keeps it.
        e.CommissionRate = 500;
        a.CommissionRateChanged();
        QCOMPARE(e.Commission, 500);
        e.CommissionRate.reset();
        e.Commission = 321;
        a.CommissionRateChanged();
        QCOMPARE(e.Commission, 321);
    }

    void adjustmentCommissionSign_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<int>("ticketType");
        QTest::addColumn<qint64>("commission");
        QTest::addColumn<qint64>("want");
        // The sign is set, not flipped: for an adjustment (A) submitted to ARC, ticket type 0
        // makes the commission positive and type 1 negative, so a value that already has the right
        // sign stays.
        QTest::newRow("credit memo turns positive") << "A" << 0 << 0 << -500LL << 500LL;
        QTest::newRow("credit memo stays positive") << "A" << 0 << 0 << 500LL << 500LL;
        QTest::newRow("debit memo turns negative") << "A" << 0 << 1 << 500LL << -500LL;
        QTest::newRow("debit memo stays negative") << "A" << 0 << 1 << -500LL << -500LL;
        QTest::newRow("supplier adjustment untouched") << "A" << 1 << 1 << 500LL << 500LL;
        QTest::newRow("sale untouched") << "S" << 0 << 1 << 500LL << 500LL;
    }

    void adjustmentCommissionSign()
    {
        QFETCH(QString, invoiceType);
        QFETCH(int, submitTo);
        QFETCH(int, ticketType);
        QFETCH(qint64, commission);
        TBookingAmounts a;
        a.InvoiceType = invoiceType;
        a.SubmitToIndex = submitTo;
        a.TicketTypeIndex = ticketType;
        a.Edits.Commission = commission;
        a.CommissionChanged();
        QTEST(a.Edits.Commission, "want");
        QVERIFY(!a.Edits.CommissionRate);
    }

    void ticketTypeChange_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<int>("ticketType");
        QTest::addColumn<qint64>("commission");
        QTest::addColumn<bool>("recalculated");
        QTest::addColumn<qint64>("want");
        // Types 0 and 2 give a positive commission, 1 a negative one. The boolean tells whether
        // the change led to a recalculation, which the sale row doesn't get although its ticket
        // type is still stored.
        QTest::newRow("TAAD turns positive") << "A" << 2 << -500LL << true << 500LL;
        QTest::newRow("credit memo turns positive") << "A" << 0 << -500LL << true << 500LL;
        QTest::newRow("debit memo turns negative") << "A" << 1 << 500LL << true << -500LL;
        QTest::newRow("not an adjustment") << "S" << 1 << 500LL << false << 500LL;
    }

    void ticketTypeChange()
    {
        QFETCH(QString, invoiceType);
        QFETCH(int, ticketType);
        QFETCH(qint64, commission);
        TBookingAmounts a;
        a.InvoiceType = invoiceType;
        a.Edits.Commission = commission;
        QTEST(a.TicketTypeChanged(ticketType), "recalculated");
        QTEST(a.Edits.Commission, "want");
        QCOMPARE(a.TicketTypeIndex, ticketType);
    }

    void currencyCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<qint64>>("wantRate");
        QTest::addColumn<qint64>("wantConvTotal");
        QTest::addColumn<qint64>("wantConvCommission");
        const std::optional<qint64> blank;
        // The code is trimmed. A rate of 12500 means 1.25: 10500 / 1.25 = 8400, and the
        // commission, 10 % of the 10000 base, becomes 1000 / 1.25 = 800.
        QTest::newRow("listed code") << " EUR " << std::optional<qint64>(12500) << 8400LL << 800LL;
        QTest::newRow("second entry") << "GBP" << std::optional<qint64>(20000) << 5250LL << 500LL;
        // The stored rate column is floating: its text can carry a fraction.
        QTest::newRow("stored rate with a fraction") << "CAD" << std::optional<qint64>(13500) << 7777LL << 741LL;
        // The amounts 111 and 222 and the rate 10000 set in the test must survive an unknown code,
        // whereas an empty one clears them.
        QTest::newRow("unlisted code changes nothing") << "JPY" << std::optional<qint64>(10000) << 111LL << 222LL;
        QTest::newRow("not three letters changes nothing") << "EU" << std::optional<qint64>(10000) << 111LL << 222LL;
        QTest::newRow("emptied: zero amounts, blank rate") << "" << blank << 0LL << 0LL;
    }

    void currencyCode()
    {
        QFETCH(QString, code);
        TBookingAmounts a;
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = 10500;
        e.TaxRate[0] = 500;
        e.CommissionRate = 1000;
        e.ConvRate = 10000;
        e.ConvTotalFare = 111;
        e.ConvCommission = 222;
        e.ConvFaceValue = 333;
        e.ConvTaxAmt[0] = 444;
        // Entries are code, tab, rate. 13500.0 has to be read as 13500: 10500 / 1.35 = 7777.8 is
        // expected as 7777, while the commission of 740.7 becomes 741.
        a.CurrencyCodeChanged(code, {QStringLiteral("EUR\t12500"), QStringLiteral("GBP\t20000"),
                                     QStringLiteral("CAD\t13500.0")});
        QTEST(e.ConvRate, "wantRate");
        QTEST(e.ConvTotalFare, "wantConvTotal");
        QTEST(e.ConvCommission, "wantConvCommission");
        // Emptying the code also zeroes the converted face value and tax, which were set to 333
        // and 444 to show it.
        if (code.trimmed().isEmpty()) {
            QCOMPARE(e.ConvFaceValue, 0);
            QCOMPARE(e.ConvTaxAmt[0], 0);
            QCOMPARE(e.ConvBaseFare, 0);
            QVERIFY(e.ConvCurrCode.isEmpty());
        }
    }

    void taxDetailTarget_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("want");
        // The result is an index: 0 to 3 for tax 1 to 4, and 4 for client GST. The list for tax 4
        // wins over that for tax 2, as XY, found in both, shows.
        QTest::newRow("in Tax4Code and Tax2Code goes to tax 4") << "XY" << 1 << 3;
        QTest::newRow("one of several codes") << "ZP" << 1 << 2;
        QTest::newRow("tax 2") << "US" << 1 << 1;
        QTest::newRow("unknown goes to tax 1") << "QQ" << 1 << 0;
        QTest::newRow("empty goes to tax 1") << "" << 1 << 0;
        // Codes are trimmed before comparison, and the GST code counts only where the country has
        // GST; in country 1 it falls to tax 1.
        QTest::newRow("GST code in country 2") << " XG " << 2 << 4;
        QTest::newRow("GST code outside GST countries") << "XG" << 1 << 0;
    }

    void taxDetailTarget()
    {
        QFETCH(QString, code);
        QFETCH(int, country);
        QTEST(TBookingAmounts::TaxDetailTarget(code, QStringLiteral("US,XY"), QStringLiteral("AY,ZP"),
                                               QStringLiteral("XY"), QStringLiteral("XG"), country),
              "want");
    }

    void applyTaxDetails_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<qint64>("totalFare");
        QTest::newRow("sale") << "S" << 10000LL;
        QTest::newRow("refund") << "R" << 10000LL;
    }

    void applyTaxDetails()
    {
        QFETCH(QString, invoiceType);
        QFETCH(qint64, totalFare);
        TSessionValues::Current().CountryVersionNo = 2;
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.Tax2Code = QStringLiteral("US,XY");
        g.Tax4Code = QStringLiteral("XY");
        g.GSTVATTaxCode = QStringLiteral("XG");
        TBookingAmounts a;
        // FareSign depends on the type, so the type is set first.
        a.InvoiceType = invoiceType;
        const int sign = a.FareSign();
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = totalFare;
        e.TaxRate = {500, 300, 0, 0};
        // Leftovers that must go: tax 3 gets no detail and has to end at 0, not 3.
        e.TaxAmt = {1, 2, 3, 4};
        e.ClientGSTRate = 500;
        e.SingleTaxRate = 500;
        // The rows as stored: a refund's negative.
        a.ApplyTaxDetails({{QStringLiteral("XY"), 150 * sign},
                           {QStringLiteral("US"), 200 * sign},
                           {QStringLiteral("YQ"), 50 * sign},
                           {QStringLiteral("XG"), 25 * sign},
                           {QStringLiteral("XY"), 10 * sign}});
        // YQ is in no list and goes to tax 1 (50), US goes to tax 2 (200), and both XY rows add up
        // in tax 4 (150 + 10 = 160). The rates fall to 0 since the details now give the amounts.
        QCOMPARE(e.TaxAmt, (std::array<qint64, 4>{50, 200, 0, 160}));
        QCOMPARE(e.TaxRate, (std::array<qint32, 4>{}));
        QCOMPARE(e.ClientGSTAmt, 25);
        QCOMPARE(e.ClientGSTRate, 0);
        QCOMPARE(e.SingleTaxRate, 0);
        // 50 + 200 + 160 + 25 = 435, client GST included.
        QCOMPARE(e.TotalTaxAmt, 435);
        QCOMPARE(e.BaseFare, totalFare - 435);
    }

    void resetTaxes_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<Rates>("wantTaxRates");
        QTest::addColumn<int>("wantGSTRate");
        // Tax 2 has a default of 200 but comes out as 0, because a tax bearing GST is flat and
        // takes no rate. A supplier booking gets no tax rates, yet keeps the GST rate; in country
        // 1 it is the other way round.
        QTest::newRow("ARC in country 2") << 2 << 0 << Rates{500, 0, 100, 0} << 700;
        QTest::newRow("supplier in country 2") << 2 << 1 << Rates{0, 0, 0, 0} << 700;
        QTest::newRow("ARC in country 1") << 1 << 0 << Rates{500, 0, 100, 0} << 0;
    }

    void resetTaxes()
    {
        QFETCH(int, country);
        QFETCH(int, submitTo);
        TSessionValues::Current().CountryVersionNo = country;
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.Tax1Rate = 500;
        g.Tax2Rate = 200;
        g.Tax2ChargeGST = true;
        g.Tax3Rate = 100;
        g.GSTRate = 700;
        g.QSTRate = 9975;
        TBookingAmounts a;
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = 10000;
        e.TaxAmt = {0, 0, 0, 0};
        e.GSTAmt = 5;
        // True means that the default rates were applied, which happens here because no tax
        // amounts are present.
        QVERIFY(a.SubmitToChanged(submitTo));
        QCOMPARE(a.SubmitToIndex, submitTo);
        QTEST(Rates(e.TaxRate.begin(), e.TaxRate.end()), "wantTaxRates");
        QTEST(e.GSTRate, "wantGSTRate");
        QTEST(e.ClientGSTRate, "wantGSTRate");
        QCOMPARE(e.QSTRate, country == 2 ? 9975 : 0);
        QCOMPARE(e.GSTAmt, 0);
        // With taxes present a submit-to change leaves them.
        e.TaxRate = {};
        e.TaxAmt = {300, 0, 0, 0};
        // Brings the tax total in line with the 300 just set before the next change is tried.
        a.RecalcAmounts();
        QVERIFY(!a.SubmitToChanged(0));
        QCOMPARE(e.TaxAmt[0], 300);
    }

    void defaultRates_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<bool>("afterPeriodEnd");
        QTest::addColumn<int>("wantTax1Rate");
        QTest::addColumn<int>("wantClientGSTRate");
        // In a closed period tax 1's default rate is left out while the GST rates still apply.
        QTest::newRow("open period, country 2") << 2 << true << 500 << 700;
        QTest::newRow("closed period, country 2") << 2 << false << 0 << 700;
        QTest::newRow("open period, country 1") << 1 << true << 500 << 0;
    }

    void defaultRates()
    {
        QFETCH(int, country);
        QFETCH(bool, afterPeriodEnd);
        TSessionValues::Current().CountryVersionNo = country;
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.Tax1Rate = 500;
        g.GSTRate = 700;
        g.QSTRate = 9975;
        g.COMMRate = 900;
        TClientDataSet b;
        MakeBooking(b);
        // The function writes fields straight into the row, so the dataset is put in edit state
        // around the call.
        b.Edit();
        TBookingAmounts::ApplyDefaultRates(b, afterPeriodEnd);
        b.Post();
        QTEST(int(Col(b, "Tax1Rate")), "wantTax1Rate");
        QTEST(int(Col(b, "ClientGSTRate")), "wantClientGSTRate");
        // Client GST and GST share one default, g.GSTRate, hence the same expected column.
        QTEST(int(Col(b, "GSTRate")), "wantClientGSTRate");
        QCOMPARE(Col(b, "QSTRate"), country == 2 ? 9975 : 0);
        QCOMPARE(Col(b, "CommRate"), 900);
    }

    void discount_data()
    {
        QTest::addColumn<qint64>("faceValue");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("wantTotal");
        QTest::addColumn<qint64>("wantFace");
        QTest::addColumn<qint64>("wantCommission");
        // With no face value yet, the old fare of 10000 becomes the face value, and the discount
        // comes off both the total (9000) and the commission (1000 - 1000 = 0).
        QTest::newRow("first discount") << 0LL << -1000LL << 9000LL << 10000LL << 0LL;
        QTest::newRow("markup") << 0LL << 500LL << 10500LL << 10000LL << 1500LL;
        // The old discount is 10000 - 12000 = -2000. The commission moves by the difference, -1500
        // + 2000 = 500, to 1500, and the total is 12000 - 1500.
        QTest::newRow("discount changed") << 12000LL << -1500LL << 10500LL << 12000LL << 1500LL;
        // Back to the full price: the 2000 goes to the commission and the face value is cleared.
        QTest::newRow("discount removed") << 12000LL << 0LL << 12000LL << 0LL << 3000LL;
    }

    void discount()
    {
        QFETCH(qint64, faceValue);
        QFETCH(qint64, discount);
        TBookingAmounts a;
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = 10000;
        e.FaceValue = faceValue;
        e.Commission = 1000;
        e.CommissionRate = 1000;
        e.Discount = faceValue != 0 ? 10000 - faceValue : 0;
        // Called while Discount still holds the old figure; DiscountChanged then works with the
        // new one.
        a.DiscountEntered();
        e.Discount = discount;
        a.DiscountChanged();
        QTEST(e.TotalFare, "wantTotal");
        QTEST(e.FaceValue, "wantFace");
        QTEST(e.Commission, "wantCommission");
        // The rate of 1000 has to go, or the next recalculation would overwrite the adjusted
        // commission.
        QVERIFY(!e.CommissionRate);
    }

    void discountRate_data()
    {
        QTest::addColumn<qint64>("totalFare");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("wantDiscount");
        QTest::addColumn<qint64>("wantTotal");
        QTest::newRow("10 % discount") << 10000LL << -1000 << -1000LL << 9000LL;
        QTest::newRow("2.5 % markup") << 10000LL << 250 << 250LL << 10250LL;
        // 500 * 0.5 % = 2.5 goes to 2, and the row below takes -2.5 to -2: halves go to the even
        // cent, unlike those of the commission.
        QTest::newRow("half a cent to even, down") << 500LL << 50 << 2LL << 502LL;
        QTest::newRow("half a cent to even, negative") << 500LL << -50 << -2LL << 498LL;
    }

    void discountRate()
    {
        QFETCH(qint64, totalFare);
        QFETCH(int, rate);
        TBookingAmounts a;
        TBookingAmountEdits &e = a.Edits;
        e.TotalFare = totalFare;
        e.Commission = 100;
        e.DiscountRate = rate;
        a.DiscountRateChanged();
        QTEST(e.Discount, "wantDiscount");
        QTEST(e.TotalFare, "wantTotal");
        QCOMPARE(e.FaceValue, totalFare);
        QCOMPARE(e.Commission, 100 + e.Discount);
        // The rate is used once and cleared; the discount amount remains.
        QCOMPARE(e.DiscountRate, 0);
    }

    void vendorCommission_data()
    {
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<qint64>("commission");
        QTest::addColumn<bool>("validALEmpty");
        QTest::addColumn<int>("insideRate");
        QTest::addColumn<bool>("wantAsked");
        QTest::addColumn<bool>("wantTaken");
        QTest::newRow("no commission yet") << "S" << 0LL << false << 800 << true << true;
        QTest::newRow("vendor without a rate") << "S" << 0LL << false << -1 << true << false;
        // Asked and taken are separate answers. A blank airline makes the vendor's rate wanted
        // even with a commission of 500 present, but that commission isn't replaced.
        QTest::newRow("commission already there, airline blank")
            << "S" << 500LL << true << 800 << true << false;
        QTest::newRow("commission already there") << "S" << 500LL << false << 800 << false << false;
        QTest::newRow("adjustment") << "A" << 0LL << true << 800 << false << false;
    }

    void vendorCommission()
    {
        QFETCH(QString, invoiceType);
        QFETCH(qint64, commission);
        QFETCH(bool, validALEmpty);
        QFETCH(int, insideRate);
        QFETCH(bool, wantAsked);
        TBookingAmounts a;
        a.InvoiceType = invoiceType;
        a.Edits.TotalFare = 10000;
        a.Edits.Commission = commission;
        QCOMPARE(a.WantsVendorCommission(true, validALEmpty), wantAsked);
        QVERIFY(!a.WantsVendorCommission(false, validALEmpty));
        // Nothing is applied when no rate is wanted; such a row's wantTaken isn't read.
        if (!wantAsked)
            return;
        QTEST(a.ApplyVendorCommission(insideRate, true), "wantTaken");
        if (insideRate > 0 && commission == 0)
            QCOMPARE(a.Edits.Commission, 800);
    }

    void ticketEnding_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<qint64>("wantDistance");
        QTest::addColumn<QString>("wantEdit");  // empty: refused
        QTest::addColumn<qint64>("wantStored");
        // The ending is the last three digits. 003 is below 998, so the thousands carry from
        // 1234567 to 1234568, a distance of 5.
        QTest::newRow("998 to 003 carries") << 1234567998LL << "003" << 5LL << "003" << 1234568003LL;
        QTest::newRow("plain") << 1234567100LL << "110" << 10LL << "110" << 1234567110LL;
        // 27 is the largest distance accepted; the next row, at 28, is refused.
        QTest::newRow("999 to 026 is 27") << 1234567999LL << "026" << 27LL << "026" << 1234568026LL;
        QTest::newRow("999 to 027 is too far") << 1234567999LL << "027" << 28LL << "" << 0LL;
        // An equal ending counts as a full thousand further on, not as 0, and is therefore
        // refused.
        QTest::newRow("ending equal to the start") << 1234567123LL << "123" << 1000LL << "" << 0LL;
        QTest::newRow("leading zeros of a short start") << 5LL << "009" << 4LL << "009" << 9LL;
    }

    void ticketEnding()
    {
        QFETCH(qint64, start);
        QFETCH(QString, ending);
        QFETCH(QString, wantEdit);
        QTEST(TBookingTicketNumbers::Distance(start, ending), "wantDistance");
        if (wantEdit.isEmpty()) {
            try {
                TBookingTicketNumbers::CheckEnding(start, ending);
                QFAIL("accepted");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(),
                         QStringLiteral("To Ticket Number Can Only Be 27 Greater Than From Ticket Number."));
            }
            return;
        }
        QCOMPARE(TBookingTicketNumbers::CheckEnding(start, ending), wantEdit);
        // Pads the start to ten digits, so 5 becomes 0000000005 and the ending 009 has three
        // digits to replace.
        const QString startText = QStringLiteral("%1").arg(start, 10, 10, QLatin1Char('0'));
        QTEST(TBookingTicketNumbers::EndingTicketNo(startText, wantEdit), "wantStored");
    }

    // A refund's booking of the invoice module, edited positive and saved
    // negative, its unpaid agent share with it.
    void refundBookingSavedNegative_data() { EngineRows(); }
    void refundBookingSavedNegative()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(session.Connection.get());
        inv->StartTransaction();
        qint64 key = 0, number = 0;
        inv->InsertInvoice(key, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), 4,
                           QStringLiteral("O"), QStringLiteral("R"), number, QDateTime(), QString(), 0, QString());
        TNewBookingValues v;
        v.IndexNo = 1;
        v.VendorNo = 200;
        v.SubmitTo = QStringLiteral("S");
        v.ClientPayStatus = QStringLiteral("O");
        v.VendorPayStatus = QStringLiteral("O");
        // Inserted as a refund is stored, with negative amounts. No commission rate is given, so
        // the commission loads as a typed one.
        v.TotalFare = -30000;
        v.CommAmt = -3000;
        qint64 booking = -1;
        inv->InsertBookingFull(booking, -1, v);
        inv->InsertAgentBkg(-1, booking, 1, 300, QDateTime(), QString(), -1500, 5000, QStringLiteral("I"), QString());
        inv->CommitTransaction();
        // The insert is committed before the reload, and the key used from here on is the module's
        // own record number.
        key = inv->RecNo();
        QVERIFY(key > 0);
        QCOMPARE(inv->LoadInvoice(key, false), key);
        TClientDataSet &b = inv->BookingCDS();
        b.First();
        TBookingAmounts a;
        a.InvoiceType = QStringLiteral("R");
        a.SubmitToIndex = TBookingAmounts::SubmitSupplier;
        // Links the shares so that a commission change rewrites them; without it AgentBkg would
        // keep -1500.
        a.AgentRows = &inv->AgentBkgCDS();
        a.Load(b);
        QCOMPARE(a.Edits.TotalFare, 30000);
        QCOMPARE(a.Edits.Commission, 3000);
        QVERIFY(!a.Edits.CommissionRate);
        a.Edits.TotalFare = 10000;
        // The typed commission of 3000 outlasts the new fare; the 10 % rate then replaces it with
        // 1000, leaving 1000 - 10000 = -9000.
        a.FareChanged();
        a.Edits.CommissionRate = 1000;
        a.CommissionRateChanged();
        QCOMPARE(a.Edits.Commission, 1000);
        QCOMPARE(a.Edits.NetRemit, -9000);
        b.Edit();
        a.Save(b);
        b.Post();
        // Save changes only the client row; these two calls, in this order, carry it to the
        // database.
        inv->PrepareAllCDSs();
        inv->ApplyUpdates(QStringLiteral("Invoice"));

        const QVariantMap invoice{{QStringLiteral("K"), key}};
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TotalFare from Booking where Invoice_LinkNo=:K"), invoice),
                 QStringLiteral("-10000"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CommAmt from Booking where Invoice_LinkNo=:K"), invoice),
                 QStringLiteral("-1000"));
        // Rates carry no sign: 1000 is stored as edited although the amounts are negative.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CommRate from Booking where Invoice_LinkNo=:K"), invoice),
                 QStringLiteral("1000"));
        // Half of the new commission of 1000, negative: the unpaid share followed the change.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Amount from AgentBkg where Invoice_LinkNo=:K"), invoice),
                 QStringLiteral("-500"));
    }
};

// Runs without a GUI application; the moc include below is needed because the Q_OBJECT class lives
// in this source file.
QTEST_GUILESS_MAIN(tst_BookingAmounts)
#include "tst_BookingAmounts.moc"
