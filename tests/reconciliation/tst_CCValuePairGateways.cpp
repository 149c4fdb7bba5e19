// The value-pair card gateways (TicketMaster, PRI, NTC, Caledon) against an
// HTTPS double on loopback: the exact request texts, the reading of their
// answers, time-outs, unset settings and what reaches the debug log.

#include "CCGatewayFixture.h"

#include "reconciliation/client/gateways/valuepair/TBaseCCMerchHTTPCharge.h"
#include "reconciliation/client/gateways/valuepair/TCaledonCharge.h"
#include "reconciliation/client/gateways/valuepair/TNTCCharge.h"
#include "reconciliation/client/gateways/valuepair/TPRICharge.h"
#include "reconciliation/client/gateways/valuepair/TTMCharge.h"

#include <QTest>

namespace
{
// The NTC request is a numbered list of commands, cut into three pieces at the two values that
// vary. This piece covers 0 to 8 and ends open, so the transaction code, Sale or Credit, is
// appended directly.
const QByteArray NtcHead =
    "0=REG_KEY+K7RP2XW9MH3TA8VD6NJ4&1=Create_Context+Context_Auth&2=Set_Context_param+Param_Vendor_ID=BW"
    "&3=Set_Context_param+Param_Device_Type=V&4=Set_Context_param+Param_Market_Segment=M"
    "&5=Set_Context_param+Param_Process_Type=Y&6=Set_Context_param+Param_Bank_Nbr=agent7"
    "&7=Set_Context_param+Param_Terminal_Nbr=Sesame42Pw&8=Set_Context_param+Param_Transaction_Code=";
// Commands 9 to 12, again ending open for the last record number. The amount is 1250 for sale and
// refund alike, because the direction is carried by the transaction code and not by a sign.
const QByteArray NtcTail =
    "&9=Set_Context_param+Param_Card_Account_Nbr=4111111111111111&10=Set_Context_param+Param_Card_Exp_Date=0528"
    "&11=Set_Context_param+Param_Amount=1250&12=Set_Context_param+Param_Last_Record_Nbr=";
// Commands 13 to 17, with Send_Context last. Param has a capital P here and a small one in the
// pieces above; the body is compared byte by byte, so that difference counts.
const QByteArray NtcStreet =
    "&13=Set_Context_Param+Param_Custom_Data=*10000000000&14=Set_Context_Param+Param_Street=12+MAIN+ST."
    "&15=Set_Context_Param+Param_Zip=M5V2T6&16=Set_Context_Param+Param_AVS_Indicator=1&17=Send_Context";

// A sale with the travel fields filled in, which the AIR part of the Caledon request needs.
// ProcessorURL is not set here, and unsetSettings() relies on that.
TCCChargeGateway::TCharge AirCharge(qint64 amount)
{
    TCCChargeGateway::TCharge c = TCCGatewayFixture::Sale(amount);
    c.PassengerName = QStringLiteral("SMITH/JOHN MR");
    c.PNRLocator = QStringLiteral("ABC123");
    c.TicketNo = QStringLiteral("0142345678901");
    c.VendorName = QStringLiteral("AIR CANADA");
    // Caledon gets each whole city with an O in front: YUL and YYZ become OYULOYYZ, and the
    // remaining XY is dropped.
    c.Itinerary = QStringLiteral("YULYYZXY"); // two whole cities, two letters left over
    // Two carriers with padding go in and a single AC is expected in the request.
    c.FlownCarrier = QStringLiteral("AC AC ");
    c.DepartDate = QDate(2026, 4, 1);
    return c;
}
} // namespace

// The fixture is shared by all tests of the class, so routes set by one test may still be there in
// the next. Tests set the route they need and count requests from their own mark.
class tst_CCValuePairGateways : public QObject
{
    Q_OBJECT

    TCCGatewayFixture f;

private slots:
    void initTestCase() { QVERIFY(f.Start()); }
    void init() { f.ClearLog(); }

    void amountText_data()
    {
        // Whole cents go in and a decimal text comes out without trailing zeros: 1200 gives 12,
        // 1250 gives 12.5. Below one unit the leading zero stays, so 5 gives 0.05, and a refund
        // keeps its minus sign.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(1200) << "12";
        QTest::newRow("one decimal") << qint64(1250) << "12.5";
        QTest::newRow("two decimals") << qint64(1234) << "12.34";
        QTest::newRow("cents only") << qint64(5) << "0.05";
        QTest::newRow("refund") << qint64(-1250) << "-12.5";
        QTest::newRow("zero") << qint64(0) << "0";
    }
    void amountText()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(TCCChargeGateway::AmountText(cents), text);
    }

    // Each gateway's request, sale and refund, exactly as the double receives it.
    void requestBodies_data()
    {
        // The type numbers are 2 for TicketMaster, 3 for PRI, 7 for NTC and 8 for Caledon.
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");     // the post, or the query of a GET
        QTest::addColumn<QString>("approval");

        const QByteArray tmAnswer = "<html><body><h3>Result</h3>AUTHORIZATION RESULT:OK:123456<br>Thank you</body></html>";
        // Each "+" is an encoded space, so the runs are padding to fixed widths: Toronto is filled
        // to 13 characters and the zip code to 9. The login goes out in capitals. %1 is filled by
        // a plain byte replacement, which leaves the encoded slash %2F alone.
        const QByteArray tm = "MOP=VISA&CCNum=4111111111111111&CCExp=05%2F28&Total=%1&AgentCode=AGENT7"
                              "&Password=SESAME42PW++&FirstName=JOHN+++++++++++&LastName=SMITH++++++++++"
                              "&City=Toronto++++++&State=ON&Address=12+MAIN+ST.+++++++++&ZipCode=M5V2T6+++"
                              "&InvoiceNum=100234+++";
        QTest::newRow("TicketMaster sale") << 2 << qint64(1250) << QByteArray("/tm/charge") << tmAnswer
                                           << QByteArray(tm).replace("%1", "12.5") << "123456";
        // TicketMaster has no separate refund operation in this request; the signed total is the
        // only difference from the sale.
        QTest::newRow("TicketMaster refund") << 2 << qint64(-1250) << QByteArray("/tm/charge") << tmAnswer
                                             << QByteArray(tm).replace("%1", "-12.5") << "123456";

        // Indented and with CRLF line ends, so the reader has to find its tags across lines.
        const QByteArray priAnswer = "<?xml version=\"1.0\"?>\r\n<Response>\r\n  <Status>Authorized</Status>\r\n"
                                     "  <AuthCode>654321</AuthCode>\r\n</Response>";
        // Pairs without a value are sent too, and in this order, since the whole body is compared
        // as one text.
        const QByteArray pri = "MerchantID=AGENT7&RegKey=SESAME42PW&Amount=%1&TaxIndicator=&SaleTaxAmount=0"
                               "&PONumber=&CardNumber=4111111111111111&CardHolderName=SMITH%2FJOHN&Expiration=0528"
                               "&CVV2=&RefID=100234&Address=12+MAIN+ST.&ZipCode=M5V2T6&PaymentDesc=100234&MerchZIP="
                               "&MerchCustPNum=&MCC=&InstallmentNum=&InstallmentOf=&POSInd=&POSConditionCode="
                               "&EComInd=&AuthCharInd=&CardCertData=&CAVVData=&UserId=&TrackData=";
        QTest::newRow("PRI sale") << 3 << qint64(1200) << QByteArray("/creditcard.asmx/CCSale") << priAnswer
                                  << QByteArray(pri).replace("%1", "12") << "654321";
        // A refund goes to the same CCSale address as the sale and is told apart by the negative
        // amount only.
        QTest::newRow("PRI refund") << 3 << qint64(-1250) << QByteArray("/creditcard.asmx/CCSale") << priAnswer
                                    << QByteArray(pri).replace("%1", "-12.5") << "654321";

        const QByteArray ntcAnswer = "PARAM_RESPONSE_CODE=AA PARAM_APPROVAL_CODE=123456 PARAM_RECORD_NBR=17";
        // A new gateway has no earlier answer to refer to, so the record number sent is 000.
        // ntcSettlement() covers the number sent after an answer.
        QTest::newRow("NTC sale") << 7 << qint64(1250) << QByteArray("/cgi-bin/script_valuepair.cgi") << ntcAnswer
                                  << NtcHead + "Sale" + NtcTail + "000" + NtcStreet << "123456";
        QTest::newRow("NTC refund") << 7 << qint64(-1250) << QByteArray("/cgi-bin/script_valuepair.cgi") << ntcAnswer
                                    << NtcHead + "Credit" + NtcTail + "000" + NtcStreet << "123456";

        // The amount is in cents and unsigned, so TYPE carries the direction, S or R. The bars
        // that part the L2 and AIR fields are sent as they are, while the values between them are
        // encoded.
        const QByteArray caledon = "TERMID=agent7&PASS=Sesame42Pw&CARD=4111111111111111&EXP=0528&AMT=1250&TYPE=%1"
                                   "&REF=100234&AVS=12+Main+StM5V2T6&L2=PC2.20|0000|0000|0|0||||&AIR=AIR-01"
                                   "|SMITH%2FJOHN+MR|ABC123|0142345678901|OYULOYYZ|20260401|AC|AIR+CANADA";
        QTest::newRow("Caledon sale") << 8 << qint64(1250) << QByteArray("/caledon/auth") << QByteArray("AUTH=778899&TEXT=APPROVED")
                                      << QByteArray(caledon).replace("%1", "S") << "778899";
        // The answer has no AUTH pair. A return is approved by its TEXT, which then also serves as
        // the message.
        QTest::newRow("Caledon refund") << 8 << qint64(-1250) << QByteArray("/caledon/auth")
                                        << QByteArray("TEXT=RETURN ACCEPTED&CODE=0") << QByteArray(caledon).replace("%1", "R")
                                        << "RETURN ACCEPTED";
    }
    void requestBodies()
    {
        QFETCH(int, type);
        QFETCH(qint64, amount);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        QFETCH(QString, approval);

        THttpTestServer::TRoute route(200, answer);
        // The content type follows the kind of answer, so the XML and HTML answers are served as
        // such. The line ends with CRLF because it is a raw header line.
        if (answer.startsWith("<?xml"))
            route.extraHeaders = "Content-Type: text/xml; charset=utf-8\r\n";
        else if (answer.startsWith("<html"))
            route.extraHeaders = "Content-Type: text/html\r\n";
        f.server->SetRoute(path, route);
        auto gateway = TCCChargeGateway::Create(type, f.settings);
        QVERIFY(gateway);
        TCCChargeGateway::TCharge c = type == 8 ? AirCharge(amount) : f.Sale(amount);
        // Caledon's address must end with "?", since the pairs are appended to it as they are. The
        // other types post their pairs in the body.
        c.ProcessorURL = f.Base() + QString::fromLatin1(path) + (type == 8 ? "?" : "");
        const int before = f.server->Requests().size();
        const TCCChargeGateway::TResult r = gateway->Charge(c);
        QCOMPARE(f.server->Requests().size(), before + 1);
        const THttpTestServer::TRequest req = f.LastRequest();
        // Caledon sends the card data in the query of a GET. The target must therefore match to
        // the last byte and the body must be empty.
        if (type == 8) {
            QCOMPARE(req.method, QByteArray("GET"));
            QCOMPARE(req.target, path + "?" + body);
            QVERIFY(req.body.isEmpty());
        } else {
            QCOMPARE(req.method, QByteArray("POST"));
            QCOMPARE(req.target, path);
            QCOMPARE(req.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
            QCOMPARE(req.body, body);
        }
        QVERIFY(r.Approved);
        QCOMPARE(r.Message, approval);
        QCOMPARE(gateway->ProcessorName(), TCCChargeGateway::ProcessorTypeName(type));

        // the log names neither card, password, terminal nor key, and a GET only its host
        const QString log = f.LogText();
        // This list alone would also pass on an empty log, so the masked card number is looked for
        // as well, which proves that the charge was logged.
        for (const QString &secret : f.Secrets())
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        QVERIFY(log.contains(QStringLiteral("41-XXXX-1111")));
        if (type == 8) {
            // The host must be followed by a line end or by the end of the log. A plain search for
            // the host would also accept a line that goes on with the path and the query.
            QVERIFY(log.contains(QStringLiteral("ProcessCharge: URL=") + f.Base() + QLatin1Char('\n'))
                    || log.endsWith(QStringLiteral("ProcessCharge: URL=") + f.Base()));
            QVERIFY(!log.contains(QStringLiteral("/caledon")));
        }
    }

    // Values are form-encoded after a fixed-width field is filled, so an "&"
    // cannot start a pair of its own and the width counts what the gateway reads.
    void fixedWidthValuesEncoded()
    {
        TCCChargeGateway::TCharge c = f.Sale(1250);
        // The family name is cut to 15 characters before it is encoded, and the "&" counts as one
        // of them. Encoding first would let %26 use up three places or be cut in half.
        c.Name = QStringLiteral("O'NEIL & SONS LIMITED/ANN");
        c.City = QStringLiteral("Niagara-on-the-Lake");
        const QString post = TTMCharge::FormatNavPost(c);
        QVERIFY(post.contains(QStringLiteral("&FirstName=ANN++++++++++++&")));
        QVERIFY(post.contains(QStringLiteral("&LastName=O%27NEIL+%26+SONS+L&")));
        QVERIFY(post.contains(QStringLiteral("&City=Niagara-on-th&")));
        // Thirteen pairs need twelve separators. One more would mean that the "&" in the name went
        // out unencoded and began a pair.
        QCOMPARE(post.count(QLatin1Char('&')), 12);
    }

    // An approved NTC run is settled with the count and the signed sum, and
    // each request carries the record number of the answer before.
    void ntcSettlement()
    {
        f.server->SetRoute("/cgi-bin/script_valuepair.cgi",
                           THttpTestServer::TRoute(200, "PARAM_RESPONSE_CODE=AA PARAM_APPROVAL_CODE=111111 PARAM_RECORD_NBR=41"));
        // The object is kept for the whole test, because the record number, the count and the sum
        // build up in it from one charge to the next.
        TNTCCharge ntc(f.settings);
        QVERIFY(!ntc.NeedsSettle());
        QVERIFY(ntc.Charge(f.Sale(1250)).Approved);
        QCOMPARE(ntc.SeqNo, 41);
        TCCChargeGateway::TCharge refund = f.Sale(-500);
        // The refund uses another login than the sale, so the settlement below shows which one is
        // taken: that of the last charge.
        refund.Username = QStringLiteral("bank9");
        refund.Password = QStringLiteral("term9");
        QVERIFY(ntc.Charge(refund).Approved);
        // The first answer's record number 41 is sent with the next request, filled to three
        // digits as 041.
        QVERIFY(f.LastRequest().body.contains("&12=Set_Context_param+Param_Last_Record_Nbr=041&"));
        QVERIFY(ntc.NeedsSettle());
        QCOMPARE(ntc.NetCount, 2);
        // 1250 for the sale less 500 for the refund gives 750, while the count goes up by one for
        // each, to 2.
        QCOMPARE(ntc.NetAmount, qint64(750));

        // Settlement uses the same address as the charges, so the route has to be changed before
        // Settle() is called.
        f.server->SetRoute("/cgi-bin/script_valuepair.cgi", THttpTestServer::TRoute(200, "PARAM_SETTLE_RESPONSE=GBOK 2 7.50"));
        const TCCChargeGateway::TResult settled = ntc.Settle();
        QVERIFY(settled.Approved);
        QCOMPARE(f.LastRequest().body,
                 QByteArray("0=REG_KEY+K7RP2XW9MH3TA8VD6NJ4&1=Create_Context+Context_Hybrid_Settle"
                            "&2=Set_Context_param+Param_Vendor_ID=BW&3=Set_Context_param+Param_Device_Type=V"
                            "&4=Set_Context_param+Param_Market_Segment=M&5=Set_Context_param+Param_Bank_Nbr=bank9"
                            "&6=Set_Context_param+Param_Terminal_Nbr=term9&7=Set_Context_param+Param_Hybrid_Net_Count=2"
                            "&8=Set_Context_param+Param_Hybrid_Net_Amount=750&9=Send_Context"));

        // GBNO in place of GBOK makes the settlement a decline, and the full answer text becomes
        // the message.
        f.server->SetRoute("/cgi-bin/script_valuepair.cgi", THttpTestServer::TRoute(200, "PARAM_SETTLE_RESPONSE=GBNO BAD BATCH"));
        const TCCChargeGateway::TResult failed = ntc.Settle();
        QVERIFY(!failed.Approved);
        QCOMPARE(failed.Message, QStringLiteral("GBNO BAD BATCH"));
        QVERIFY(!f.LogText().contains(QStringLiteral("term9")));
    }

    void answers_data()
    {
        // These rows feed the answer text straight to the reader, without a server, so broken and
        // unusual texts are cheap to add here.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QString>("code");

        QTest::newRow("NTC approved") << 7 << "PARAM_RESPONSE_CODE=AA PARAM_APPROVAL_CODE=123456 PARAM_RECORD_NBR=3"
                                      << true << "123456";
        // An approval code is present but must not count, since the response code is not AA. The
        // text contains a space, so a value cannot simply end at the first blank.
        QTest::newRow("NTC declined") << 7 << "PARAM_RESPONSE_CODE=ND\nPARAM_AUTH_RESPONSE=DECLINED CALL\nPARAM_APPROVAL_CODE=999"
                                      << false << "DECLINED CALL";
        // With a refusing code and no known text field, the value of the other pair is used as the
        // message.
        QTest::newRow("NTC unknown names") << 7 << "PARAM_RESPONSE_CODE=ZZ PARAM_OTHER=SYSTEM DOWN" << false << "SYSTEM DOWN";
        // The message is cleared even though it held "Timeout" on entry. The Caledon row without a
        // marker behaves differently and keeps it.
        QTest::newRow("NTC garbage") << 7 << "nothing useful" << false << "";
        QTest::newRow("TicketMaster approved") << 2 << "AUTHORIZATION RESULT:OK:123456\r\nmore" << true << "123456";
        // The marker need not stand at the start of the page, and the text ends at the tag. In the
        // row above it ends at the line break.
        QTest::newRow("TicketMaster declined") << 2 << "Header AUTHORIZATION RESULT:ER:CARD EXPIRED<br>" << false
                                               << "CARD EXPIRED";
        // The dashes and indents are those of a browser's tree view of XML, so the tags must be
        // searched for and not parsed as a document.
        QTest::newRow("PRI authorized, tree lines") << 3 << "- <Response>\n  - <Status>Authorized</Status>\n    <AuthCode>A1</AuthCode>\n"
                                                    << true << "A1";
        QTest::newRow("PRI declined") << 3 << "<Status>Declined</Status><Message>Invalid card</Message>" << false
                                      << "Invalid card";
        // The closing tag comes before the opening one. A length taken from the two positions
        // would be negative, and the expected result is an empty message.
        QTest::newRow("PRI tags out of order") << 3 << "</Message>x<Message>" << false << "";
        // Spaces around the code are trimmed, and the value ends at the "&".
        QTest::newRow("Caledon approved") << 8 << "  - AUTH= 4455 &TEXT=OK" << true << "4455";
        QTest::newRow("Caledon return") << 8 << "TEXT=RETURN OK" << true << "RETURN OK";
        QTest::newRow("Caledon declined") << 8 << "TEXT=DECLINED&X=1" << false << "DECLINED";
        QTest::newRow("Caledon no marker") << 8 << "Server error" << false << "Timeout";
    }
    void answers()
    {
        QFETCH(int, type);
        QFETCH(QString, body);
        QFETCH(bool, approved);
        QFETCH(QString, code);
        auto gateway = TCCChargeGateway::Create(type, f.settings);
        // GetResponse() belongs to the HTTP base class and not to the type Create() returns. The
        // cast is checked, so a gateway of another kind fails the test and does not crash it.
        auto *http = dynamic_cast<TBaseCCMerchHTTPCharge *>(gateway.get());
        QVERIFY(http);
        // Preset to show whether the reader writes the message at all: if it leaves the argument
        // alone, "Timeout" is what comes back.
        QString error = QStringLiteral("Timeout");
        QCOMPARE(http->GetResponse(body, error), approved);
        QCOMPARE(error, code);
    }

    // Whatever a gateway echoes, the text kept with the item and the log hold
    // no card number, password, terminal number or key.
    void echoedSecretsScrubbed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // The password is echoed in capitals, the form TicketMaster is sent, so the scrubbing has
        // to match that form too.
        QTest::newRow("TicketMaster") << 2 << QByteArray("/tm/echo")
                                      << QByteArray("AUTHORIZATION RESULT:ER:BAD SESAME42PW 4111111111111111<br>")
                                      << "BAD XXXX 41-XXXX-1111";
        // The terminal number and the registration key are both echoed in one text, and each must
        // be replaced on its own.
        QTest::newRow("NTC") << 7 << QByteArray("/cgi-bin/script_valuepair.cgi")
                             << QByteArray("PARAM_RESPONSE_CODE=ND PARAM_AUTH_RESPONSE=TERMINAL Sesame42Pw KEY "
                                           "K7RP2XW9MH3TA8VD6NJ4 REFUSED")
                             << "TERMINAL XXXX KEY XXXX REFUSED";
    }
    void echoedSecretsScrubbed()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        f.server->SetRoute(path, THttpTestServer::TRoute(200, answer));
        TCCChargeGateway::TCharge c = f.Sale(1250);
        c.ProcessorURL = f.Base() + QString::fromLatin1(path);
        const TCCChargeGateway::TResult r = TCCChargeGateway::Create(type, f.settings)->Charge(c);
        QVERIFY(!r.Approved);
        QCOMPARE(r.Message, message);
        const QString log = f.LogText();
        // The search ignores case, because a login sent in capitals would slip past an exact
        // comparison.
        for (const QString &secret : f.Secrets())
            QVERIFY2(!log.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }

    // No answer within the item's time-out is a decline "Timeout"; the run goes on.
    void timeout()
    {
        THttpTestServer::TRoute slow(200, "AUTHORIZATION RESULT:OK:1");
        // Well beyond the item's time-out of 1, so the approval in this answer arrives too late to
        // be read.
        slow.delayMs = 3000;
        f.server->SetRoute("/tm/slow", slow);
        TCCChargeGateway::TCharge c = f.Sale(1250);
        c.ProcessorURL = f.Base() + QStringLiteral("/tm/slow");
        c.TimeOut = 1;
        TTMCharge tm(f.settings);
        const TCCChargeGateway::TResult r = tm.Charge(c);
        QVERIFY(!r.Approved);
        QCOMPARE(r.Message, QStringLiteral("Timeout"));

        // a page with no text is no answer either
        f.server->SetRoute("/tm/blank", THttpTestServer::TRoute(200, "<html><body> </body></html>"));
        // The same gateway object is used again, which also shows that a time-out does not stop
        // its next charge.
        c.ProcessorURL = f.Base() + QStringLiteral("/tm/blank");
        QCOMPARE(tm.Charge(c).Message, QStringLiteral("Timeout"));
    }

    // With a wait callback the caller's loop runs while the answer is out.
    void waitCallback()
    {
        THttpTestServer::TRoute slow(200, "PARAM_RESPONSE_CODE=AA PARAM_APPROVAL_CODE=555");
        // Long enough for the callback to run several times. The test asks for at least three
        // calls, not an exact number, since that depends on timing.
        slow.delayMs = 600;
        f.server->SetRoute("/cgi-bin/script_valuepair.cgi", slow);
        TNTCCharge ntc(f.settings);
        int calls = 0;
        ntc.SetWaitCallback([&calls] { ++calls; });
        const TCCChargeGateway::TResult r = ntc.Charge(f.Sale(1250));
        QVERIFY(r.Approved);
        QCOMPARE(r.Message, QStringLiteral("555"));
        QVERIFY2(calls >= 3, qPrintable(QString::number(calls)));
    }

    // Card data never goes over plain http: nothing is sent.
    void plainHttpRefused_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("TicketMaster") << 2;
        QTest::newRow("Caledon") << 8;
    }
    void plainHttpRefused()
    {
        QFETCH(int, type);
        // A second double, local to this test, that speaks plain http; the fixture's own server
        // uses HTTPS.
        THttpTestServer plain;
        // The text holds the approval marks of both gateways. If a request were sent after all, it
        // would be approved and the checks below would fail.
        plain.SetRoute("/x", THttpTestServer::TRoute(200, "AUTHORIZATION RESULT:OK:1 AUTH=1"));
        TCCChargeGateway::TCharge c = AirCharge(1250);
        c.ProcessorURL = QString::fromLatin1(plain.BaseUrl()) + QStringLiteral("/x?");
        const TCCChargeGateway::TResult r = TCCChargeGateway::Create(type, f.settings)->Charge(c);
        QVERIFY(!r.Approved);
        QCOMPARE(r.Message, QStringLiteral("Card Data Requires an HTTPS Address"));
        QVERIFY(plain.Requests().isEmpty());
    }

    // Nothing is built in: an unset host or key declines the item naming it.
    void unsetSettings_data()
    {
        QTest::addColumn<int>("type");
        // Names the setting to empty. The value url matches no branch below, because the address
        // is already unset in the charge that AirCharge() returns.
        QTest::addColumn<QString>("clear");
        QTest::addColumn<QString>("message");
        QTest::newRow("PRI host") << 3 << "PRIHost" << "Gateway Setting Not Specified: PRI Host";
        QTest::newRow("NTC host") << 7 << "NTCHost" << "Gateway Setting Not Specified: NTC Host";
        QTest::newRow("NTC key") << 7 << "NTCRegKey" << "Gateway Setting Not Specified: NTC Registration Key";
        QTest::newRow("NTC vendor") << 7 << "NTCVendorId" << "Gateway Setting Not Specified: NTC Vendor ID";
        QTest::newRow("TicketMaster URL") << 2 << "url" << "Gateway Setting Not Specified: TicketMaster Processor URL";
        QTest::newRow("Caledon URL") << 8 << "url" << "Gateway Setting Not Specified: Caledon Processor URL";
    }
    void unsetSettings()
    {
        QFETCH(int, type);
        QFETCH(QString, clear);
        QFETCH(QString, message);
        // A copy, so that emptying a setting here does not reach the tests that follow.
        TCCGatewaySettings s = f.settings;
        if (clear == QLatin1String("PRIHost"))
            s.PRIHost.clear();
        else if (clear == QLatin1String("NTCHost"))
            s.NTCHost.clear();
        else if (clear == QLatin1String("NTCRegKey"))
            s.NTCRegKey.clear();
        else if (clear == QLatin1String("NTCVendorId"))
            s.NTCVendorId.clear();
        const int before = f.server->Requests().size();
        const TCCChargeGateway::TResult r = TCCChargeGateway::Create(type, s)->Charge(AirCharge(1250));
        QVERIFY(!r.Approved);
        QCOMPARE(r.Message, message);
        QCOMPARE(f.server->Requests().size(), before);
    }

    // Caledon cannot charge without an expiry: declined with an empty message, nothing sent.
    void caledonWithoutExpiry()
    {
        TCCChargeGateway::TCharge c = AirCharge(1250);
        c.ExpDate.clear();
        // The address is valid, which leaves the expiry as the only thing missing.
        c.ProcessorURL = f.Base() + QStringLiteral("/caledon/auth?");
        const int before = f.server->Requests().size();
        const TCCChargeGateway::TResult r = TCaledonCharge(f.settings).Charge(c);
        QVERIFY(!r.Approved);
        // Empty and not "Timeout", which separates a charge that was never sent from one that got
        // no answer.
        QVERIFY(r.Message.isEmpty());
        QCOMPARE(f.server->Requests().size(), before);
    }

    void processorTypes()
    {
        // Create() returns null for numbers outside the types it knows, so a caller has to test
        // the result before using it. Types 2 to 8 are the ones the gateway tests create.
        for (int type : {0, 1, 9})
            QVERIFY(!TCCChargeGateway::Create(type, f.settings));
    }
};

QTEST_GUILESS_MAIN(tst_CCValuePairGateways)
#include "tst_CCValuePairGateways.moc"
