// The SOAP card gateways (Pinnacle CCWS and ATCANWS, EFSnet, the UATP
// transaction service, SmartPayments) against an HTTPS double on loopback:
// the envelopes sent (golden files; VESKO_UPDATE_GOLDEN=1 writes them), the
// headers, the reading of answers and faults, and unset settings.

#include "CCGatewayFixture.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

#include "platform/RegistryStore.h"

#include <QFile>
#include <QTest>
#include <QThread>

namespace
{
// Opens a SOAP 1.1 envelope that End11 closes. It declares soapenv, xsd and xsi once, so the
// bodies built below can use soapenv:Fault, xsi:type and xsd:string without declaring those
// prefixes again.
const QByteArray Env11 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>";
const QByteArray End11 = "</soapenv:Body></soapenv:Envelope>";

QByteArray Soap11(const QByteArray &body) { return Env11 + body + End11; }
// Same idea for SOAP 1.2, which has an envelope namespace of its own. Only the prefix soap is
// declared here, so a body passed in cannot use xsi:type unless it brings the declaration along.
QByteArray Soap12(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

// The response element holds no value itself, only the reference #id0, so a reader has to follow
// it to the multiRef to find the result. An empty auth also turns the status into DECLINED, and in
// the rows below text is then the message expected.
QByteArray CcwsAnswer(const QByteArray &op, const QByteArray &auth, const QByteArray &text)
{
    // Axis style: the struct is a multi-reference beside the response element
    return Soap11("<ns1:" + op + "Response soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
                  " xmlns:ns1=\"CCWS\"><" + op + "Return href=\"#id0\"/></ns1:" + op + "Response>"
                  "<multiRef id=\"id0\" xsi:type=\"ns2:CCWSResponseStruct\" xmlns:ns2=\"CCWS\">"
                  "<auth xsi:type=\"xsd:string\">" + auth + "</auth><avs>Y</avs><status>" + (auth.isEmpty() ? "DECLINED" : "APPROVED")
                  + "</status><transactionText>" + text + "</transactionText></multiRef>");
}

// ApprovalCode does double duty: with action S or 0 it is the approval code, with D the rows
// expect it as the text of the decline. The ResultDescription is a fixed filler, so a message
// reading "text" would show that the wrong element was read.
QByteArray UatpAnswer(const QByteArray &action, const QByteArray &approval)
{
    return Soap11("<ns1:UATPTransactionResponse xmlns:ns1=\"ATCANWS\"><UATPTransactionReturn xsi:type=\"ns1:UATPResponseStruct\">"
                  "<ActionCode>" + action + "</ActionCode><ApprovalCode>" + approval + "</ApprovalCode><Comment/>"
                  "<ResultDescription>text</ResultDescription><TTID>9912345</TTID><TransactionTime>12:00</TransactionTime>"
                  "</UATPTransactionReturn></ns1:UATPTransactionResponse>");
}

// The transaction number travels as an xsd:double, so it may arrive with a decimal part. The
// refund row sends 4455667.0 and expects 4455667.
QByteArray AtcanAnswer(const QByteArray &number)
{
    return Soap11("<ns1:ATCANTransactionResponse xmlns:ns1=\"ATCANWS\"><ATCANTransactionReturn xsi:type=\"xsd:double\">"
                  + number + "</ATCANTransactionReturn></ns1:ATCANTransactionResponse>");
}

// ApprovalNumber is filled in whatever the code is, so a row with a refusing ResultCode also
// proves that the number alone does not approve.
QByteArray EfsAnswer(const QByteArray &op, const QByteArray &code, const QByteArray &message)
{
    return Soap11("<m:" + op + "Response xmlns:m=\"urn:efsnet\"><ResultCode>" + code + "</ResultCode><ResultMessage>"
                  + message + "</ResultMessage><TransactionID>T1</TransactionID><ApprovalNumber>EF1234</ApprovalNumber>"
                  "</m:" + op + "Response>");
}

// Success, the transaction number and the error text vary independently, because a refund needs
// more than Success. An empty error leaves Errors without a string child, which is the case for
// the fallback message. ApprovalCode is U123 in declined answers too.
QByteArray UatpServiceAnswer(const QByteArray &op, bool success, const QByteArray &number, const QByteArray &error)
{
    return Soap11("<" + op + "Response xmlns=\"urn:uatp\"><" + op + "Result><TransactionNumber>" + number
                  + "</TransactionNumber><ApprovalCode>U123</ApprovalCode><Success>" + (success ? "true" : "false")
                  + "</Success><Errors>" + (error.isEmpty() ? QByteArray() : "<string>" + error + "</string>")
                  + "</Errors></" + op + "Result></" + op + "Response>");
}

// Result stays 0 for approved and declined alike, so RespMSG is what tells the two apart in these
// rows.
QByteArray SmartAnswer(const QByteArray &resp, const QByteArray &auth)
{
    return Soap12("<ProcessCreditCardResponse xmlns=\"urn:sp\"><ProcessCreditCardResult><Result>0</Result><RespMSG>" + resp
                  + "</RespMSG><Message>m</Message><AuthCode>" + auth + "</AuthCode></ProcessCreditCardResult>"
                  "</ProcessCreditCardResponse>");
}

// The exception class name in front of the message is part of the faultstring, as ColdFusion sends
// it. The tests expect that prefix to be gone from the message raised or logged, leaving only what
// was passed in here.
QByteArray CfcFault(const QByteArray &message)
{
    return Soap11("<soapenv:Fault><faultcode>soapenv:Server.userException</faultcode>"
                  "<faultstring>coldfusion.xml.rpc.CFCInvocationException: " + message + "</faultstring>"
                  "<detail><ns1:fault xsi:type=\"ns1:CFCInvocationException\" xmlns:ns1=\"http://rpc.xml.coldfusion\"/>"
                  "</detail></soapenv:Fault>");
}
} // namespace

// One fixture, with its HTTPS double and log, serves the whole class. Requests are counted from a
// mark taken inside each test, so a new test must do the same and not assume that the list starts
// empty.
class tst_CCSOAPGateways : public QObject
{
    Q_OBJECT

    TCCGatewayFixture f;

    QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(f.server->Port()); }

    // Compares one request body with its golden file. In update mode the file is written first and
    // then read back, so the comparison passes and the change has to be judged from the file's
    // diff. By default a failed check here leaves only this function, and the caller goes on to
    // its next check.
    void CompareGolden(const QByteArray &got, const QString &name)
    {
        QByteArray text = got;
        // The double's address holds its port, so it is replaced by a fixed mark. Otherwise the
        // golden files would depend on the port in use.
        text.replace(Host().toUtf8(), "{host}");
        // Golden files end with a line feed that the request body does not have, so it is added
        // before both the writing and the comparing.
        text += '\n';
        const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reconciliation/golden/ccgateways/")
                             + name + QStringLiteral(".xml");
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            // g lives only in this block. Its destructor closes the file and flushes the text,
            // which must happen before the same path is opened for reading below.
            QFile g(path);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(text);
        }
        QFile expected(path);
        QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(text, expected.readAll());
    }

private slots:
    // When a check in initTestCase fails, Qt Test skips the test functions, so no test runs
    // against a server that did not start.
    void initTestCase() { QVERIFY(f.Start()); }
    // Qt Test calls init before each data row, not just before each function. The log checks
    // therefore see the text of one row only.
    void init() { f.ClearLog(); }

    // Every service, sale and refund: the envelope and headers sent, and the result read.
    void charges_data()
    {
        // Type and cardType together pick the service: 4 with 4 is CCWS, 4 with 5 ATCANWS, 5 with
        // 4 EFSnet, 6 with 5 the UATP service and 6 with 4 SmartPayments.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("cardType");
        // In cents, and the sign chooses the operation: 1250 is a sale of 12.50, -1250 a refund of
        // the same sum.
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("golden");       // of the first request; "+" a second one
        QTest::addColumn<int>("requests");
        QTest::addColumn<QByteArray>("action");     // SOAPAction, or the SOAP 1.2 content type
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QString>("message");

        const QByteArray ccws = "/CCWS/CCWS.cfc";
        const QByteArray atcan = "/ATCANWS/ATCANWS.cfc";
        const QByteArray efs = "/EFSnet2.wsdl";
        const QByteArray uatp = "/uatpws/UatpTransactionService.asmx";
        const QByteArray smart = "/smartpayments/transact.asmx";

        // The expected action is a pair of quote characters, since CCWS and ATCANWS are called
        // with an empty but present SOAPAction. A request without the header would fail the
        // comparison.
        QTest::newRow("CCWS sale") << 4 << 4 << qint64(1250) << ccws << CcwsAnswer("CCSale", "A12345", "OK")
                                   << "CCWS.CCSale" << 1 << QByteArray("\"\"") << true << "A12345";
        QTest::newRow("CCWS sale declined") << 4 << 4 << qint64(1250) << ccws << CcwsAnswer("CCSale", "", "Do not honor")
                                            << "CCWS.CCSale" << 1 << QByteArray("\"\"") << false << "Do not honor";
        // The answer's text is empty here, so R777 can only have come from the auth element.
        QTest::newRow("CCWS refund approved") << 4 << 4 << qint64(-1250) << ccws << CcwsAnswer("CCReturn", "R777", "")
                                              << "CCWS.CCReturn" << 1 << QByteArray("\"\"") << true << "R777";
        // a return without an authorization code was not made
        QTest::newRow("CCWS refund without code") << 4 << 4 << qint64(-1250) << ccws
                                                  << CcwsAnswer("CCReturn", "", "Original not found") << "CCWS.CCReturn" << 1
                                                  << QByteArray("\"\"") << false << "Original not found";

        // A sale on this service makes two calls, first the charge and then the travel data, and
        // both reach the same route. The second one thus gets a UATPTransaction answer instead of
        // a number, and the sale still has to come back approved.
        QTest::newRow("ATCANWS sale S") << 4 << 5 << qint64(1250) << atcan << UatpAnswer("S", "UA7788")
                                        << "ATCANWS.UATPTransaction+ATCANWS.ATCANTransaction.DB" << 2
                                        << QByteArray("\"\"") << true << "UA7788";
        // One request only: after a decline no travel data may be sent.
        QTest::newRow("ATCANWS sale declined") << 4 << 5 << qint64(1250) << atcan << UatpAnswer("D", "CARD BLOCKED")
                                               << "ATCANWS.UATPTransaction" << 1 << QByteArray("\"\"") << false
                                               << "CARD BLOCKED";
        QTest::newRow("ATCANWS refund") << 4 << 5 << qint64(-1250) << atcan << AtcanAnswer("4455667.0")
                                        << "ATCANWS.ATCANTransaction.CR" << 1 << QByteArray("\"\"") << true << "4455667";
        // The service reports no error here; a transaction number of 0 is what marks the refund as
        // refused, and the gateway supplies the message itself.
        QTest::newRow("ATCANWS refund without number") << 4 << 5 << qint64(-1250) << atcan << AtcanAnswer("0")
                                                       << "ATCANWS.ATCANTransaction.CR" << 1 << QByteArray("\"\"")
                                                       << false << "Refund Not Accepted: No Transaction Number";

        // The mark {host} stays as it is in the expected value, because charges() puts the same
        // mark into the received header before comparing.
        const QByteArray efsAction = "\"https://" + QByteArray("{host}") + "/action/EFSnet.";
        QTest::newRow("EFSnet sale") << 5 << 4 << qint64(1250) << efs << EfsAnswer("CreditCardCharge", "00", "APPROVED")
                                     << "EFSnet.CreditCardCharge" << 1 << efsAction + "CreditCardCharge\"" << true << "EF1234";
        // The result code is compared as text: "00" approves, "0" does not, though both are zero
        // as numbers. Reading the code into an integer would turn this decline into an approval.
        QTest::newRow("EFSnet one-digit code") << 5 << 4 << qint64(1250) << efs << EfsAnswer("CreditCardCharge", "0", "Call issuer")
                                               << "EFSnet.CreditCardCharge" << 1 << efsAction + "CreditCardCharge\"" << false
                                               << "Call issuer";
        QTest::newRow("EFSnet refund") << 5 << 4 << qint64(-1250) << efs << EfsAnswer("CreditCardCredit", "00", "APPROVED")
                                       << "EFSnet.CreditCardCredit" << 1 << efsAction + "CreditCardCredit\"" << true << "EF1234";

        const QByteArray uatpAction = "\"https://{host}/uatp/";
        QTest::newRow("UATP sale") << 6 << 5 << qint64(1250) << uatp
                                   << UatpServiceAnswer("NonTicketRelatedTransactionRequest", true, "5566", "")
                                   << "UATP.NonTicketRelatedTransactionRequest" << 1
                                   << uatpAction + "NonTicketRelatedTransactionRequest\"" << true << "U123";
        QTest::newRow("UATP sale declined") << 6 << 5 << qint64(1250) << uatp
                                            << UatpServiceAnswer("NonTicketRelatedTransactionRequest", false, "0", "Card blocked")
                                            << "UATP.NonTicketRelatedTransactionRequest" << 1
                                            << uatpAction + "NonTicketRelatedTransactionRequest\"" << false << "Card blocked";
        // Without an error string in the answer the decline must still carry a message, so the
        // gateway's own wording is expected.
        QTest::newRow("UATP sale declined, no text") << 6 << 5 << qint64(1250) << uatp
                                                     << UatpServiceAnswer("NonTicketRelatedTransactionRequest", false, "0", "")
                                                     << "UATP.NonTicketRelatedTransactionRequest" << 1
                                                     << uatpAction + "NonTicketRelatedTransactionRequest\"" << false
                                                     << "Transaction Not Approved";
        QTest::newRow("UATP refund") << 6 << 5 << qint64(-1250) << uatp << UatpServiceAnswer("BlindRefundRequest", true, "77", "")
                                     << "UATP.BlindRefundRequest" << 1 << uatpAction + "BlindRefundRequest\"" << true << "U123";
        // Success is true and an approval code is present, yet the number 0 makes it a refusal.
        // The row above differs only in the number, 77, and is approved.
        QTest::newRow("UATP refund without number") << 6 << 5 << qint64(-1250) << uatp
                                                    << UatpServiceAnswer("BlindRefundRequest", true, "0", "")
                                                    << "UATP.BlindRefundRequest" << 1 << uatpAction + "BlindRefundRequest\""
                                                    << false << "Refund Not Accepted: No Transaction Number";

        // SOAP 1.2 has no SOAPAction header; the action is a parameter of the content type. The
        // prefix application/ of this value is what makes charges() look at Content-Type instead.
        const QByteArray smartType = "application/soap+xml; charset=utf-8; action=\"https://{host}/SmartPayments/ProcessCreditCard\"";
        // RespMSG alone approves, so a missing AuthCode gives an approval with an empty message.
        // CCWS refunds follow the opposite rule and are declined without a code.
        QTest::newRow("SmartPayments approved, no code") << 6 << 4 << qint64(1250) << smart << SmartAnswer("Approved", "")
                                                         << "SmartPayments.Sale" << 1 << smartType << true << "";
        // AuthCode is filled on purpose: it must neither approve the sale nor replace the decline
        // text as the message.
        QTest::newRow("SmartPayments declined") << 6 << 4 << qint64(1250) << smart << SmartAnswer("Declined", "X")
                                                << "SmartPayments.Sale" << 1 << smartType << false << "Declined";
        QTest::newRow("SmartPayments refund") << 6 << 4 << qint64(-1250) << smart << SmartAnswer("Approved", "RT55")
                                              << "SmartPayments.Return" << 1 << smartType << true << "RT55";
    }
    void charges()
    {
        QFETCH(int, type);
        QFETCH(int, cardType);
        QFETCH(qint64, amount);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, golden);
        QFETCH(int, requests);
        QFETCH(QByteArray, action);
        QFETCH(bool, approved);
        QFETCH(QString, message);

        // The route is set again for each row, since several rows share one path and differ only
        // in the answer.
        f.server->SetRoute(path, THttpTestServer::TRoute(200, answer));
        TCCChargeGateway::TCharge c = f.Sale(amount);
        c.CardType = cardType;
        // UATP cards get a card code and number of their own. The number is not the one the
        // fixture's sale uses, which is why it is added to the secrets looked for at the end.
        if (cardType == 5) {
            c.CCCode = QStringLiteral("UA");
            c.CardNumber = QStringLiteral("122000000000003");
        }
        // Taken before the charge, so that the slice below holds just the requests this row
        // caused.
        const int before = f.server->Requests().size();
        const TCCChargeGateway::TResult r = TCCChargeGateway::Create(type, f.settings)->Charge(c);
        QCOMPARE(r.Approved, approved);
        QCOMPARE(r.Message, message);
        const QList<THttpTestServer::TRequest> sent = f.server->Requests().mid(before);
        QCOMPARE(sent.size(), requests);
        // A row with one request has a name without "+", giving a list of one. For two requests
        // the names must stand in the order of sending. value(i) yields an empty name past the
        // end, so a missing name ends in a failed file check and not in an index error.
        const QStringList goldens = golden.split(QLatin1Char('+'));
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent[i].method, QByteArray("POST"));
            QCOMPARE(sent[i].target, path);
            CompareGolden(sent[i].body, goldens.value(i));
            QByteArray header = action.startsWith("application/") ? sent[i].Header("Content-Type") : sent[i].Header("SOAPAction");
            header.replace(Host().toUtf8(), "{host}");
            QCOMPARE(header, action);
        }
        const QString log = f.LogText();
        const QStringList secrets = f.Secrets() << QStringLiteral("122000000000003");
        for (const QString &secret : secrets)
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    // A fault or a gateway that cannot be reached ends the run with its message.
    void failuresRaise_data()
    {
        // Unlike a decline, these cases leave Charge() as an ECCGatewayException. The status
        // column matters as much as the body: a fault sent with 500 must still be read for its
        // text, while a 503 without an envelope is reported by its number.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("cardType");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("ATCANWS CFC fault") << 4 << 5 << QByteArray("/ATCANWS/ATCANWS.cfc") << 500
                                           << CfcFault("[java.lang.Exception : Invalid login]")
                                           << "[java.lang.Exception : Invalid login]";
        QTest::newRow("CCWS fault") << 4 << 4 << QByteArray("/CCWS/CCWS.cfc") << 500
                                    << Soap11("<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>Batch closed"
                                              "</faultstring></soapenv:Fault>")
                                    << "Batch closed";
        // The gateway's own text can echo what was sent. The password must come out as XXXX and
        // the card number as its first two and last four digits, while the login name stays
        // readable.
        QTest::newRow("fault echoing the login") << 4 << 4 << QByteArray("/CCWS/CCWS.cfc") << 500
                                                 << Soap11("<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>"
                                                           "Login agent7/Sesame42Pw refused for 4111111111111111</faultstring>"
                                                           "</soapenv:Fault>")
                                                 << "Login agent7/XXXX refused for 41-XXXX-1111";
        // In SOAP 1.2 the message sits in Reason/Text, not in faultstring, so this row covers the
        // other place a fault is read from.
        QTest::newRow("SOAP 1.2 fault") << 6 << 4 << QByteArray("/smartpayments/transact.asmx") << 500
                                        << Soap12("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                                                  "<soap:Reason><soap:Text xml:lang=\"en\">Server was unable to process"
                                                  "</soap:Text></soap:Reason></soap:Fault>")
                                        << "Server was unable to process";
        // The status is 200, so only the missing envelope can reveal that this page is not an
        // answer.
        QTest::newRow("not an envelope") << 5 << 4 << QByteArray("/EFSnet2.wsdl") << 200 << QByteArray("<html>down</html>")
                                         << "Invalid Card Gateway Answer: no envelope";
        QTest::newRow("server error") << 5 << 4 << QByteArray("/EFSnet2.wsdl") << 503 << QByteArray("busy")
                                      << "Card Services Intl Gateway Error: HTTP 503";
    }
    void failuresRaise()
    {
        QFETCH(int, type);
        QFETCH(int, cardType);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        f.server->SetRoute(path, THttpTestServer::TRoute(status, answer));
        TCCChargeGateway::TCharge c = f.Sale(1250);
        c.CardType = cardType;
        try {
            TCCChargeGateway::Create(type, f.settings)->Charge(c);
            // Reached only when Charge() returns normally, which is a failure of this test. Any
            // other exception type is not caught here and is reported by Qt Test.
            QFAIL("no exception");
        } catch (const ECCGatewayException &e) {
            QCOMPARE(e.Message(), message);
        }
    }

    void unreachable()
    {
        TCCGatewaySettings s = f.settings;
        // Nothing is expected to listen on port 1 of loopback, so the connection fails at once.
        // The settings are a copy, which leaves the fixture's host in place for the other tests.
        s.CCWSHost = QStringLiteral("127.0.0.1:1");
        try {
            TCCChargeGateway::Create(4, s)->Charge(f.Sale(1250));
            QFAIL("no exception");
        } catch (const ECCGatewayException &e) {
            // Only the start is compared, because the rest is the network error text and may
            // differ between systems.
            QVERIFY2(e.Message().startsWith(QStringLiteral("Pinnacle Gateway Not Reached: ")), qPrintable(e.Message()));
        }
    }

    // A failing travel-data call does not undo the approved UATP sale.
    void travelDataFailureKeepsApproval()
    {
        // the first answer waits a moment, in which the route turns to a fault for the second call
        THttpTestServer::TRoute first(200, UatpAnswer("0", "UA1"));
        // The delay holds back the first answer while the other thread swaps the route. Without it
        // the second call could be answered by the first route and the failure would never be
        // seen.
        first.delayMs = 300;
        f.server->SetRoute("/ATCANWS/ATCANWS.cfc", first);
        TCCChargeGateway::TCharge c = f.Sale(1250);
        c.CardType = 5;
        auto gateway = TCCChargeGateway::Create(4, f.settings);
        const int before = f.server->Requests().size();
        // Charge() blocks this thread, so the swap has to happen on another one. It waits until
        // the count moves past the mark, meaning the first request has arrived with its answer
        // already chosen, and then sets the fault for the next request. The mark must be taken
        // before the thread starts.
        std::unique_ptr<QThread> swap(QThread::create([this, before] {
            while (f.server->Requests().size() == before)
                QThread::msleep(2);
            f.server->SetRoute("/ATCANWS/ATCANWS.cfc", THttpTestServer::TRoute(500, CfcFault("down")));
        }));
        swap->start();
        const TCCChargeGateway::TResult r = gateway->Charge(c);
        QVERIFY(r.Approved);
        QCOMPARE(r.Message, QStringLiteral("UA1"));
        swap->wait();
        // Two requests prove that the travel call was really made and failed, and was not just
        // left out.
        QCOMPARE(f.server->Requests().size(), before + 2);
        QVERIFY(f.LogText().contains(QStringLiteral("travel data not sent: down")));
    }

    void unsetSettings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("cardType");
        QTest::addColumn<QString>("message");
        QTest::newRow("CCWS") << 4 << 4 << "Gateway Setting Not Specified: CCWS Host";
        QTest::newRow("ATCANWS") << 4 << 5 << "Gateway Setting Not Specified: ATCANWS Host";
        QTest::newRow("EFSnet") << 5 << 4 << "Gateway Setting Not Specified: EFSnet Host";
        QTest::newRow("UATP") << 6 << 5 << "Gateway Setting Not Specified: UATP Host";
        QTest::newRow("SmartPayments") << 6 << 4 << "Gateway Setting Not Specified: SmartPayments Host";
    }
    void unsetSettings()
    {
        QFETCH(int, type);
        QFETCH(int, cardType);
        QFETCH(QString, message);
        TCCChargeGateway::TCharge c = f.Sale(1250);
        c.CardType = cardType;
        const int before = f.server->Requests().size();
        // All settings are empty here, so the message also shows that the host is the first one
        // checked. A missing setting is returned as a decline, where an unreachable host raises an
        // exception.
        const TCCChargeGateway::TResult r = TCCChargeGateway::Create(type, TCCGatewaySettings())->Charge(c);
        QVERIFY(!r.Approved);
        QCOMPARE(r.Message, message);
        QCOMPARE(f.server->Requests().size(), before);
        // This part does not depend on the row. Only the access key is cleared and the hosts stay
        // set, so the check gets past the host and names the key.
        TCCGatewaySettings noKey = f.settings;
        noKey.UATPAccessKeyId.clear();
        c.CardType = 5;
        QCOMPARE(TCCChargeGateway::Create(6, noKey)->Charge(c).Message,
                 QStringLiteral("Gateway Setting Not Specified: UATP Access Key ID"));
    }

    // Settings go to and come back from the machine's settings file; nothing is built in.
    void settingsRoundTrip()
    {
        const QString file = f.dir.path() + QStringLiteral("/machine.ini");
        // Load() and Save() take no path, so the machine store is pointed at a file in the
        // fixture's directory. This keeps the test away from the real machine settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, file);
        // Must run before Save(): an empty host from a file not yet written shows that no default
        // is supplied.
        QVERIFY(TCCGatewaySettings::Load().NTCHost.isEmpty());
        f.settings.Save();
        const TCCGatewaySettings back = TCCGatewaySettings::Load();
        QCOMPARE(back.NTCRegKey, f.settings.NTCRegKey);
        QCOMPARE(back.SmartPaymentsNamespace, f.settings.SmartPaymentsNamespace);
        QCOMPARE(back.CAFile, f.settings.CAFile);
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, QString());
    }
};

// Creates a QCoreApplication, so the test needs no display. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CCSOAPGateways)
#include "tst_CCSOAPGateways.moc"
