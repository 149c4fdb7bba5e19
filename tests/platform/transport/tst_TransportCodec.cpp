/*
 * Holds the transport's own JSON encoders and its direct decoder to what Qt's general JSON classes
 * give for the same message. Encoder output is compared byte for byte with a reference built as a
 * QJsonObject, and decoder results are flattened to one text, so that a message and an exception
 * can be compared alike. Further tests cover the value kinds, ids of the full 64 bits, the frame
 * size limit and the refusal of malformed input. The last ones run a counting function through the
 * once memory, whose results show whether a call was run or answered from memory.
 */
#include "platform/transport/TTransportOnceMemory.h"
#include "platform/transport/TTransportValue.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportProtocol.h"

#include "platform/transport/TransportFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Needed because addColumn and QFETCH carry the value through Qt's meta-type system; it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TTransportValue)

namespace {

// The message, or the class of what reading it raised, as one text.
template <class F> QString Outcome(F read)
{
    // Only exceptions derived from Exception become text. Anything else passes through and fails
    // the test.
    try {
        // Reading happens inside the try block, which is why callers hand in a function and not a
        // finished message.
        const TransportProtocol::TMessage m = read();
        // Every field is written whatever the kind of message, so a field that just one of the two
        // readers fills shows up as a difference.
        QStringList parts{QString::number(int(m.kind)), QString::number(m.id), QString::number(m.statusId), m.method,
                          m.onceKey, m.errorClass, m.errorMessage, m.statusText, m.cancel ? "cancel" : "go on"};
        // Values are compared by their wire form, which includes the kind, so an int32 1 and an
        // int64 1 give different texts.
        for (const TTransportValue &v : m.args)
            parts << QString::fromUtf8(QJsonDocument(v.ToJson().toObject()).toJson(QJsonDocument::Compact));
        parts << QString::fromUtf8(QJsonDocument(m.result.ToJson().toObject()).toJson(QJsonDocument::Compact));
        // The position stands directly before the value's JSON, so values that changed places are
        // told apart even when they are equal.
        for (const auto &[pos, v] : m.outs)
            parts << QString::number(pos) + QString::fromUtf8(QJsonDocument(v.ToJson().toObject()).toJson(QJsonDocument::Compact));
        return parts.join(QLatin1Char('|'));
    } catch (const Exception &e) {
        // Class and message both count: two readers that refuse the same body with different
        // wording do not match.
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
}


} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows for the
// slot of the same name without that ending, which then runs once per row.
class TestTransportCodec : public QObject
{
    Q_OBJECT

    // A run whose outcome is how many runs there were.
    static std::function<TTransportCallOutcome()> Counting(int &runs)
    {
        // The counter is captured by reference, so it must outlive the returned function; the
        // tests declare it first in the same scope.
        return [&runs] {
            TTransportCallOutcome o;
            // Counts before storing: the first run gives 1, the second 2. A call that returns an
            // earlier number was therefore answered from memory.
            o.result = TTransportValue::Int32(++runs);
            return o;
        };
    }

    // What a JSON document of the message gives, built as a reference.
    static QByteArray Document(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
    // Starts a reference message with the two entries common to all kinds. The id is put in as
    // decimal text because a JSON number read as a double is exact only up to 2^53.
    static QJsonObject Header(const char *kind, quint64 id)
    {
        return QJsonObject{{QStringLiteral("k"), QLatin1String(kind)}, {QStringLiteral("id"), QString::number(id)}};
    }

private slots:
    // Rows hold no expected result: the general reader supplies it. A new row thus needs only a
    // body, and it passes when both readers accept it alike or refuse it with the same error.
    void decodeReadsAsADocumentWould_data()
    {
        QTest::addColumn<QByteArray>("body");
        // A well-formed value for the return rows below, so that what differs there is the text
        // around it.
        const QByteArray value = R"({"t":"s","v":"x"})";
        QTest::newRow("call as written") << TransportProtocol::EncodeCall(5, QStringLiteral("T.M"), {TTransportValue::Int64(-7), TTransportValue::Text(QStringLiteral("\u00e9\U0001F600"))}, QStringLiteral("key"));
        QTest::newRow("blanks everywhere, keys reordered") << QByteArray(" \r\n{ \"m\" : \"T.M\" ,\t\"a\":[ {\"v\":1,\"t\":\"i32\"} ] , \"k\":\"call\",\"id\":\"1\" } \n");
        // The reader has to step over an object holding an array holding an object before it
        // reaches the entries it knows.
        QTest::newRow("unknown keys with nested values") << QByteArray(R"({"x":{"y":[1,2,{"z":null}],"w":"\u0041"},"k":"call","id":"2","m":"T.M","a":[],"n":-1.5e3,"b":true})");
        // The doubled backslashes leave real JSON escapes in the body. Among them are a surrogate
        // pair for one character above U+FFFF and an escaped zero, which must not end the text.
        QTest::newRow("escapes in text") << QByteArray("{\"k\":\"call\",\"id\":\"3\",\"m\":\"T.\\/M\\\"\",\"a\":[{\"t\":\"s\",\"v\":\"\\b\\f\\n\\r\\t\\\\ \\u00e9\\ud83d\\ude00\\u0000\"}]}");
        QTest::newRow("raw UTF-8 in text") << QByteArray("{\"k\":\"call\",\"id\":\"3\",\"m\":\"T.M\",\"a\":[{\"t\":\"s\",\"v\":\"K\xc3\xb6ln \xe6\x9d\xb1 \xf0\x9f\x98\x80\"}]}");
        // A high surrogate has to be followed by a low one; here an exclamation mark follows.
        QTest::newRow("surrogate escape without partner") << QByteArray(R"({"k":"call","id":"3","m":"T.M","a":[{"t":"s","v":"\ud83d!"}]})");
        // The byte C3 announces a two-byte character, but 28 is a plain parenthesis and no
        // continuation byte.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"k\":\"call\",\"id\":\"3\",\"m\":\"T.M\",\"a\":[{\"t\":\"s\",\"v\":\"\xc3\x28\"}]}");
        // C0 AF spells the slash, 2F, in two bytes where one is enough, which UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"k\":\"call\",\"id\":\"3\",\"m\":\"T.M\",\"a\":[{\"t\":\"s\",\"v\":\"\xc0\xaf\"}]}");
        // 1.0e2 is the whole number 100 although it is not written in plain digits, and -0 is a
        // zero with a sign.
        QTest::newRow("int32 written with a fraction and exponent") << QByteArray(R"({"k":"call","id":"4","m":"T.M","a":[{"t":"i32","v":1.0e2},{"t":"i16","v":-0}]})");
        // 2147483648 is 2^31, one more than an int32 can hold.
        QTest::newRow("int32 out of range") << QByteArray(R"({"k":"call","id":"4","m":"T.M","a":[{"t":"i32","v":2147483648}]})");
        // The first value is good, so the error arises after part of the list has already been
        // read.
        QTest::newRow("second value bad") << QByteArray(R"({"k":"call","id":"4","m":"T.M","a":[{"t":"i64","v":"1"},{"t":"i64","v":"x"}]})");
        QTest::newRow("value without kind") << QByteArray(R"({"k":"call","id":"4","m":"T.M","a":[{"v":"1"}]})");
        QTest::newRow("value not an object") << QByteArray(R"({"k":"call","id":"4","m":"T.M","a":[5]})");
        QTest::newRow("text kind with a number") << QByteArray(R"({"k":"call","id":"4","m":"T.M","a":[{"t":"s","v":5}]})");
        QTest::newRow("call without arguments") << QByteArray(R"({"k":"call","id":"4","m":"T.M"})");
        QTest::newRow("method not text") << QByteArray(R"({"k":"call","id":"4","m":5,"a":[]})");
        // JSON parsers differ on which of two equal keys counts; both readers must pick the same
        // one.
        QTest::newRow("key given twice") << QByteArray(R"({"k":"call","id":"4","m":"A.B","m":"C.D","a":[]})");
        QTest::newRow("escaped key") << QByteArray(R"({"\u006b":"call","id":"4","m":"A.B","a":[]})");
        QTest::newRow("trailing comma") << QByteArray(R"({"k":"call","id":"4","m":"A.B","a":[],})");
        QTest::newRow("garbage after the object") << QByteArray(R"({"k":"call","id":"4","m":"A.B","a":[]}x)");
        QTest::newRow("unterminated text") << QByteArray("{\"k\":\"call\",\"id\":\"4\",\"m\":\"A.B");
        // Here C++ turns \t into a real tab byte inside the text, unlike the escaped one in the
        // row on escapes.
        QTest::newRow("control character in text") << QByteArray("{\"k\":\"call\",\"id\":\"4\",\"m\":\"A\tB\",\"a\":[]}");
        QTest::newRow("return as written") << TransportProtocol::EncodeReturn(9, TTransportValue::Double(0.1), {{13, TTransportValue::DateTime(QDateTime())}, {0, TTransportValue::Blob("ab")}});
        // 1.0 equals 1 as a number but is not written as plain digits. The next row's 01 is the
        // opposite case: plain digits that JSON does not allow.
        QTest::newRow("return position with a fraction") << QByteArray(R"({"k":"ret","id":"9","r":)" + value + R"(,"o":[[1.0,)" + value + "]]}");
        QTest::newRow("return position with a leading zero") << QByteArray(R"({"k":"ret","id":"9","r":)" + value + R"(,"o":[[01,)" + value + "]]}");
        // 32768 is one above the largest signed 16-bit number.
        QTest::newRow("return position too big") << QByteArray(R"({"k":"ret","id":"9","r":)" + value + R"(,"o":[[32768,)" + value + "]]}");
        QTest::newRow("return pair of three") << QByteArray(R"({"k":"ret","id":"9","r":)" + value + R"(,"o":[[1,)" + value + ",1]]}");
        QTest::newRow("return without result") << QByteArray(R"({"k":"ret","id":"9","o":[]})");
        QTest::newRow("return without in-out values") << QByteArray(R"({"k":"ret","id":"9","r":)" + value + "}");
        QTest::newRow("error as written") << TransportProtocol::EncodeError(0, QStringLiteral("EX"), QStringLiteral("M\u00e9ssage"));
        QTest::newRow("error without message") << QByteArray(R"({"k":"err","id":"1","c":"EX"})");
        QTest::newRow("status as written") << TransportProtocol::EncodeStatus(3, 4, QStringLiteral("Fetching\t5"));
        QTest::newRow("status id not text") << QByteArray(R"({"k":"st","id":"3","s":4,"x":""})");
        QTest::newRow("answer as written") << TransportProtocol::EncodeAnswer(8, true);
        QTest::newRow("answer flag not a boolean") << QByteArray(R"({"k":"ans","id":"8","cancel":1})");
        QTest::newRow("id with a sign") << QByteArray(R"({"k":"ans","id":"+8","cancel":true})");
        // The 100 nested arrays sit under an unknown key, so they have to be skipped without
        // harming the answer around them.
        QTest::newRow("deep nesting") << QByteArray(R"({"k":"ans","id":"8","cancel":true,"x":)" + QByteArray(100, '[') + QByteArray(100, ']') + "}");
    }
    void decodeReadsAsADocumentWould()
    {
        QFETCH(QByteArray, body);
        // The direct reading of the usual forms gives what the general one gives, errors included.
        QCOMPARE(Outcome([&] { return TransportProtocol::Decode(body); }),
                 Outcome([&] { return TransportProtocol::DecodeThroughDocument(body); }));
    }

    // Each row gives a value and a text. The text serves in turn as once key, error class, error
    // message and status text, so its characters are tried in every place where free text is
    // written.
    void encodersWriteWhatADocumentWould_data()
    {
        QTest::addColumn<TTransportValue>("value");
        QTest::addColumn<QString>("text");
        QString controls;
        // Runs from 0 to 127 and so takes in the control characters, the quote and the backslash,
        // which JSON has to escape.
        for (char16_t c = 0; c < 0x80; ++c)
            controls += QChar(c);
        const QString lone = QString(QChar(0xD83D)) + QLatin1Char('a') + QChar(0xDE00) + QChar(0xDE00) + QChar(0xD83D);
        QTest::newRow("null") << TTransportValue() << QString();
        QTest::newRow("every ASCII character") << TTransportValue::Text(controls) << controls;
        // The text sits on the edges of the encoding lengths: U+07FF is the last character of two
        // bytes, U+0800 the first of three and U+10FFFF the last of four. The dataset is itself
        // JSON, so its quotes must be escaped once more.
        QTest::newRow("two, three and four UTF-8 bytes")
            << TTransportValue::Dataset(QStringLiteral("{\"n\":\"K\u00f6ln \u6771\u4eac \U0001F600 \u2028\uFFFF\"}"))
            << QStringLiteral("\u00e9\u07ff\u0800\uFEFF\U0010FFFF");
        QTest::newRow("surrogates without partners") << TTransportValue::Text(lone) << lone;
        // Long in both ways: 10000 letters of two UTF-8 bytes each make 20000 bytes, and 9000
        // backslashes double to 18000 when escaped.
        QTest::newRow("long text") << TTransportValue::ParamList(QString(10000, QChar(0x00e9)) + QLatin1Char('"'))
                                   << QString(9000, QLatin1Char('\\'));
        QTest::newRow("boolean") << TTransportValue::Boolean(false) << QStringLiteral("x");
        QTest::newRow("int16") << TTransportValue::Int16(-32768) << QStringLiteral("Fetching\t12");
        QTest::newRow("int32") << TTransportValue::Int32(INT32_MIN) << QString();
        QTest::newRow("int64") << TTransportValue::Int64(std::numeric_limits<qint64>::min()) << QString();
        // A third has no finite binary or decimal form, so the digits agree only if both sides
        // write doubles alike.
        QTest::newRow("double") << TTransportValue::Double(-1.0 / 3.0) << QString();
        QTest::newRow("date-time") << TTransportValue::DateTime(QDateTime(QDate(2010, 6, 1), QTime(8, 0, 0, 7), Qt::UTC))
                                   << QString();
        QTest::newRow("no date") << TTransportValue::DateTime(QDateTime()) << QString();
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end. The 9 counts the eight bytes written and the closing zero of the literal.
        QTest::newRow("blob") << TTransportValue::Blob(QByteArray("\0\xff\x80 blob", 9)) << QString();
        QTest::newRow("object") << TTransportValue::Object(QStringLiteral("{}")) << QString();
    }
    void encodersWriteWhatADocumentWould()
    {
        QFETCH(TTransportValue, value);
        QFETCH(QString, text);
        using namespace TransportProtocol;
        const quint64 id = std::numeric_limits<quint64>::max();
        // The reference takes its values from ToJson, so this test holds the encoders to ToJson
        // and does not check ToJson itself.
        const QJsonValue json = value.ToJson();

        // QJsonObject keeps its keys sorted, so the order of the inserts does not matter here, but
        // the encoder's order does: a, id, k, m, once for a call. A new entry must be written at
        // its sorted place.
        QJsonObject call = Header("call", id);
        call.insert(QStringLiteral("m"), QStringLiteral("TdmX.Run"));
        call.insert(QStringLiteral("a"), QJsonArray{json, json});
        QCOMPARE(EncodeCall(id, QStringLiteral("TdmX.Run"), {value, value}), Document(call));
        call.insert(QStringLiteral("once"), text);
        // With an empty text the document now holds an empty "once" entry, so that row is left to
        // the comparison without a key above.
        if (!text.isEmpty())
            QCOMPARE(EncodeCall(id, QStringLiteral("TdmX.Run"), {value, value}, text), Document(call));

        QJsonObject ret = Header("ret", 5);
        ret.insert(QStringLiteral("r"), json);
        // Position 13 stands before 0 on purpose: the pairs must be written in the order given,
        // not sorted.
        ret.insert(QStringLiteral("o"), QJsonArray{QJsonArray{13, json}, QJsonArray{0, json}});
        QCOMPARE(EncodeReturn(5, value, {{13, value}, {0, value}}), Document(ret));
        // Inserting under an existing key replaces its value. With no in-out values the entry is
        // still expected, as an empty list.
        ret.insert(QStringLiteral("o"), QJsonArray());
        QCOMPARE(EncodeReturn(5, value, {}), Document(ret));

        QJsonObject err = Header("err", 0);
        err.insert(QStringLiteral("c"), text);
        // The added mark makes message and class differ, so exchanging the two would be noticed.
        err.insert(QStringLiteral("e"), text + QStringLiteral("!"));
        QCOMPARE(EncodeError(0, text, text + QStringLiteral("!")), Document(err));

        // The message id 9 and the status id differ for the same reason.
        QJsonObject status = Header("st", 9);
        status.insert(QStringLiteral("s"), QString::number(id));
        status.insert(QStringLiteral("x"), text);
        QCOMPARE(EncodeStatus(9, id, text), Document(status));

        QJsonObject answer = Header("ans", id);
        answer.insert(QStringLiteral("cancel"), true);
        QCOMPARE(EncodeAnswer(id, true), Document(answer));

        // A frame is its header and the same body, and both sides read it back.
        const qint64 limit = TransportFrame::kDefaultMaxFrameSize;
        QCOMPARE(CallFrame(7, QStringLiteral("TdmX.Run"), {value}, text, limit),
                 TransportFrame::Pack(EncodeCall(7, QStringLiteral("TdmX.Run"), {value}, text), limit));
        QCOMPARE(ReturnFrame(7, value, {{1, value}}, limit), TransportFrame::Pack(EncodeReturn(7, value, {{1, value}}), limit));
        QCOMPARE(ErrorFrame(7, text, text, limit), TransportFrame::Pack(EncodeError(7, text, text), limit));
        QCOMPARE(StatusFrame(7, 8, text, limit), TransportFrame::Pack(EncodeStatus(7, 8, text), limit));
        QCOMPARE(AnswerFrame(7, false, limit), TransportFrame::Pack(EncodeAnswer(7, false), limit));
        // The way back: value and once key must survive encoding and decoding unchanged for every
        // row, the unpaired surrogates and the empty key included.
        const TMessage back = Decode(EncodeCall(7, QStringLiteral("TdmX.Run"), {value}, text));
        QCOMPARE(back.args.size(), 1);
        QVERIFY(back.args.at(0) == value);
        QCOMPARE(back.onceKey, text);
    }

    void framesAboveTheLimitAreRefused()
    {
        using namespace TransportProtocol;
        const QByteArray body = EncodeCall(1, QStringLiteral("T.M"), {TTransportValue::Text(QString(100, u'x'))});
        // The limit applies to the body alone: a body of exactly that size passes, although the
        // frame is longer by its header.
        QCOMPARE(CallFrame(1, QStringLiteral("T.M"), {TTransportValue::Text(QString(100, u'x'))}, {}, body.size()).size(),
                 body.size() + TransportFrame::kHeaderSize);
        try {
            // One byte less is enough to be refused, and the message has to name the body's size
            // and the limit, in that order.
            CallFrame(1, QStringLiteral("T.M"), {TTransportValue::Text(QString(100, u'x'))}, {}, body.size() - 1);
            QFAIL("no exception");
        } catch (const ETransportFrameTooLarge &e) {
            QCOMPARE(e.Message(), TransportFrame::TooLargeMessage(body.size(), body.size() - 1));
        }
    }

    void int64TravelsAsText()
    {
        // A JSON number would be read back as a double and lose the low bits.
        const QJsonObject o = TTransportValue::Int64(9007199254740993LL).ToJson().toObject();
        QVERIFY(o.value(QLatin1String("v")).isString());
        QCOMPARE(o.value(QLatin1String("v")).toString(), QStringLiteral("9007199254740993"));
        const QByteArray wire = TransportProtocol::EncodeCall(1, QStringLiteral("T.M"), {TTransportValue::Int64(9007199254740993LL)});
        QCOMPARE(TransportProtocol::Decode(wire).args.at(0).AsInt64(), 9007199254740993LL);
    }

    void readersCheckTheKind()
    {
        // Text is not parsed as a number, even when it reads as one.
        QVERIFY_THROWS_EXCEPTION(ETransportTypeError, TTransportValue::Text(QStringLiteral("1")).AsInt32());
        // No narrowing either: the kind decides, not whether the 1 would fit.
        QVERIFY_THROWS_EXCEPTION(ETransportTypeError, TTransportValue::Int64(1).AsInt32());
        QVERIFY_THROWS_EXCEPTION(ETransportTypeError, TTransportValue::Dataset(QStringLiteral("{}")).AsText());
        // Widening is allowed, since an int64 holds every int16 and a double holds every int32
        // exactly.
        QCOMPARE(TTransportValue::Int16(-5).AsInt64(), -5);
        QCOMPARE(TTransportValue::Int32(7).AsDouble(), 7.0);
        QCOMPARE(TTransportValue::Null().AsJson(), QString());
    }

    void zeroDateAndNoDateStayApart()
    {
        // Midnight of 30 December 1899 is a valid date-time, while a default QDateTime is invalid
        // and means that there is no date. The two must stay different on the wire as well.
        const TTransportValue zero = TTransportValue::DateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        const TTransportValue none = TTransportValue::DateTime(QDateTime());
        QVERIFY(zero != none);
        QCOMPARE(TTransportValue::FromJson(zero.ToJson()), zero);
        QCOMPARE(TTransportValue::FromJson(none.ToJson()), none);
        QVERIFY(!TTransportValue::FromJson(none.ToJson()).AsDateTime().isValid());
    }

    void badWireValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("unknown kind") << QByteArray(R"({"t":"zz","v":1})");
        // 4294967296 is 2^32, whose low 32 bits are all zero: cutting it to size would give a
        // believable 0.
        QTest::newRow("int32 out of range") << QByteArray(R"({"t":"i32","v":4294967296})");
        // Cut to 16 bits, 40000 would turn into -25536.
        QTest::newRow("int16 out of range") << QByteArray(R"({"t":"i16","v":40000})");
        QTest::newRow("int32 with fraction") << QByteArray(R"({"t":"i32","v":1.5})");
        QTest::newRow("int64 not a number") << QByteArray(R"({"t":"i64","v":"12x"})");
        // This is 2^63, one above the largest int64.
        QTest::newRow("int64 beyond 64 bits") << QByteArray(R"({"t":"i64","v":"9223372036854775808"})");
        QTest::newRow("double not a number") << QByteArray(R"({"t":"f","v":"abc"})");
        QTest::newRow("date not a date") << QByteArray(R"({"t":"dt","v":"2020-13-45"})");
        QTest::newRow("blob not base64") << QByteArray(R"({"t":"bin","v":"@@@"})");
        QTest::newRow("text without text") << QByteArray(R"({"t":"s","v":5})");
        QTest::newRow("boolean as text") << QByteArray(R"({"t":"b","v":"true"})");
    }
    void badWireValuesAreRefused()
    {
        QFETCH(QByteArray, json);
        // Each row must itself be valid JSON. Otherwise object() would return an empty object and
        // the value in the row would not be tested.
        const QJsonValue v = QJsonDocument::fromJson(json).object();
        QVERIFY_THROWS_EXCEPTION(ETransportProtocolError, TTransportValue::FromJson(v));
    }

    void badMessagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("{not json");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("unknown kind") << QByteArray(R"({"k":"zap","id":1})");
        QTest::newRow("call without method") << QByteArray(R"({"k":"call","id":1,"a":[]})");
        QTest::newRow("without id") << QByteArray(R"({"k":"call","m":"A.B","a":[]})");
    }
    void badMessagesAreRefused()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(ETransportProtocolError, TransportProtocol::Decode(body));
    }

    void idsTravelExactly_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::newRow("0") << quint64(0);
        QTest::newRow("2^53+1, no double holds it") << (quint64(1) << 53) + 1;
        QTest::newRow("2^63") << (quint64(1) << 63);
        QTest::newRow("2^64-1") << std::numeric_limits<quint64>::max();
    }
    void idsTravelExactly()
    {
        QFETCH(quint64, id);
        using namespace TransportProtocol;
        QCOMPARE(Decode(EncodeCall(id, QStringLiteral("T.M"), {})).id, id);
        QCOMPARE(Decode(EncodeReturn(id, TTransportValue(), {})).id, id);
        QCOMPARE(Decode(EncodeError(id, QStringLiteral("E"), QStringLiteral("m"))).id, id);
        QCOMPARE(Decode(EncodeAnswer(id, true)).id, id);
        // A status carries two ids. The row's id goes in as the status id and a fixed 7 as the
        // message id, so a mix-up is seen.
        const TMessage status = Decode(EncodeStatus(7, id, QStringLiteral("x\t1")));
        QCOMPARE(status.id, 7u);
        QCOMPARE(status.statusId, id);
    }

    void badIdsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The id is pasted in as it stands, so a row brings its own quotes: 5 without them is a
        // JSON number, with them a text.
        const auto call = [](const char *id) {
            return QByteArray(R"({"k":"call","m":"A.B","a":[],"id":)") + id + '}';
        };
        QTest::newRow("negative number") << call("-1");
        QTest::newRow("fraction") << call("1.5");
        // As a double this rounds to exactly 5, so the fraction can be seen only in the written
        // text.
        QTest::newRow("whole number written with a fraction") << call("5.000000000000000001");
        QTest::newRow("number beyond 64 bits") << call("18446744073709551616");
        QTest::newRow("number, not text") << call("5");
        QTest::newRow("negative text") << call(R"("-1")");
        QTest::newRow("text with a fraction") << call(R"("1.5")");
        // 2^64, one above the largest id.
        QTest::newRow("text beyond 64 bits") << call(R"("18446744073709551616")");
        // The value is just 1, but 20 digits are enough for the largest id, so a longer text is
        // refused whatever it amounts to.
        QTest::newRow("text of 21 digits") << call(R"("000000000000000000001")");
        // QString's own number conversion takes a leading plus and surrounding blanks, so this row
        // and the next need a stricter check than that.
        QTest::newRow("text with a sign") << call(R"("+1")");
        QTest::newRow("text with blanks") << call(R"(" 1")");
        QTest::newRow("hexadecimal text") << call(R"("0x10")");
        QTest::newRow("empty text") << call(R"("")");
        QTest::newRow("not a number") << call(R"("abc")");
        QTest::newRow("boolean") << call("true");
        QTest::newRow("null") << call("null");
        QTest::newRow("object") << call("{}");
        QTest::newRow("negative answer id") << QByteArray(R"({"k":"ans","id":"-1","cancel":true})");
        QTest::newRow("status id with an exponent") << QByteArray(R"({"k":"st","id":"1","s":"1e3","x":""})");
        QTest::newRow("status without status id") << QByteArray(R"({"k":"st","id":"1","x":""})");
    }
    void badIdsAreRefused()
    {
        QFETCH(QByteArray, body);
        // Written out in place of the throwing macro because the message is checked too, not only
        // the class.
        try {
            TransportProtocol::Decode(body);
            QFAIL("accepted");
        } catch (const ETransportProtocolError &e) {
            QVERIFY2(e.Message().contains(QLatin1String("id")), qPrintable(e.Message()));
        }
    }

    void onceMemoryForgetsTheOldestBeyondItsCap()
    {
        TTransportOnceMemory memory(30, 3);
        int runs = 0;
        const auto run = Counting(runs);
        // The runs give a to d the numbers 1 to 4. The cap is 3, so storing d pushes out a.
        for (const char *key : {"a", "b", "c", "d"})
            memory.Run(QLatin1String(key), {}, run);
        QCOMPARE(memory.Size(), 3);
        QCOMPARE(memory.Run(QStringLiteral("d"), {}, run).result.AsInt32(), 4); // kept
        QCOMPARE(memory.Run(QStringLiteral("a"), {}, run).result.AsInt32(), 5); // forgotten, runs again
        QCOMPARE(runs, 5);
    }

    // A key answers the request it was first run for; another request under
    // it is refused by name and runs nothing.
    void onceMemoryAnswersTheSameRequestOnly()
    {
        TTransportOnceMemory memory(30, 10);
        int runs = 0;
        const auto run = Counting(runs);
        QCOMPARE(memory.Run(QStringLiteral("k"), QByteArray("save 1"), run).result.AsInt32(), 1);
        QCOMPARE(memory.Run(QStringLiteral("k"), QByteArray("save 1"), run).result.AsInt32(), 1);
        const TTransportCallOutcome changed = memory.Run(QStringLiteral("k"), QByteArray("save 2"), run);
        // The refusal comes back as a failed outcome and not as an exception, so the caller has to
        // look at the flag.
        QVERIFY(changed.failed);
        QCOMPARE(changed.errorClass, QStringLiteral("EOnceCallChanged"));
        QCOMPARE(runs, 1);
    }

    void onceMemoryForgetsAfterItsTime()
    {
        // With a time of zero an entry is out of date as soon as the clock has moved on. The short
        // wait below makes sure that it has, which leaves only b to be counted.
        TTransportOnceMemory memory(0, 100);
        int runs = 0;
        const auto run = Counting(runs);
        memory.Run(QStringLiteral("a"), {}, run);
        QTest::qWait(5);
        memory.Run(QStringLiteral("b"), {}, run);
        QCOMPARE(memory.Size(), 1);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTransportCodec)
#include "tst_TransportCodec.moc"
