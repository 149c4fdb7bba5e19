/*
 * Loads the checks of a run, gathers the texts printed for one of them and answers the merge
 * fields of its layout. After RunQuery the main set stands on the first check, and the invoice and
 * entry line views follow whichever check is current. For each check PrepareCheck must run before
 * the layout is filled, since ProcessField takes the number in brackets to FieldValue, which
 * partly reads the current row and partly returns the lists PrepareCheck built. Amounts are
 * handled in cents until they are formatted.
 */
#include "payments/reports/TDMLocalCheckWriterChecks.h"

#include "foundation/datasetjson/TransportValues.h"
#include "foundation/money/TMoneyFormat.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/ClientModuleRegistration.h"
#include "payments/client/TCheckAmountWords.h"
#include "payments/server/TdmServerCheckWriterChecks.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QDateTime>

VESKO_REGISTER_CLIENT_DM(TDMLocalCheckWriterChecks)

namespace
{
const QString CRLF = QStringLiteral("\r\n");

// Joins values with line breaks. An empty list is the only sign that nothing was added yet, so
// empty values at the start take no line: "", "A", "" gives "A" followed by one empty line.
void Append(QString &List, const QString &Value)
{
    if (List.isEmpty())
        List = Value;
    else
        List += CRLF + Value;
}

QString FieldText(TDataSet &Ds, const char *Name)
{
    const TField *f = Ds.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QString() : f->AsString();
}

QString Money(qint64 Cents)
{
    return TMoneyFormat::Current().Format(Cents);
}

// A null amount prints as nothing, while a stored zero is formatted like any other amount.
QString MoneyText(TDataSet &Ds, const char *Name)
{
    const TField *f = Ds.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QString() : Money(f->AsLargeInt());
}

// Short date, and the time only when it is not midnight.
QString DateTimeText(const QDateTime &Value)
{
    if (!Value.isValid())
        return QString();
    QString text = Value.date().toString(TFormatSettings::Current().ShortDateFormat);
    if (Value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + Value.time().toString(QStringLiteral("h:mm:ss AP"));
    return text;
}

QString DateText(TDataSet &Ds, const char *Name)
{
    const TField *f = Ds.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QString() : DateTimeText(f->AsDateTime());
}

// Right-aligned in Width characters, blanks in front.
QString RightAligned(const QString &Text, int Width)
{
    // Text longer than Width comes back whole: "12.50" in 8 gives three blanks and the text, and a
    // text of 13 characters in 12 stays at 13.
    return Text.size() >= Width ? Text : QString(Width - Text.size(), QLatin1Char(' ')) + Text;
}
} // namespace

TDMLocalCheckWriterChecks::TDMLocalCheckWriterChecks(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_invoices(std::make_unique<TClientDataSet>()),
      m_lines(std::make_unique<TClientDataSet>())
{
}

TDMLocalCheckWriterChecks::~TDMLocalCheckWriterChecks()
{
    // Both views are released before the base part goes, because they show rows nested in its main
    // set.
    m_invoices->SetDataSetField(nullptr);
    m_lines->SetDataSetField(nullptr);
}

void TDMLocalCheckWriterChecks::RunQuery()
{
    // The nested views are let go before the rows they show are replaced.
    m_invoices->SetDataSetField(nullptr);
    m_lines->SetDataSetField(nullptr);
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &checks = *GetMainQueryDataset();
    const TParam *pre = GetParams().FindParam(QStringLiteral("PreNumbered"));
    // A parameter that is missing or null counts as not pre-numbered.
    const bool preNumbered = pre && !pre->IsNull() && pre->AsBoolean();
    if (preNumbered) {
        // The test below compares neighbours only, so the checks must already be in number order.
        checks.SetIndexFieldNames(QStringLiteral("CheckNo"));
        qint64 last = 0;
        bool first = true;
        for (checks.First(); !checks.Eof(); checks.Next()) {
            const qint64 no = checks.FieldByName(QStringLiteral("CheckNo"))->AsLargeInt();
            // The first check has no predecessor and may carry any number. After it 101, 102, 104
            // fails at 104, and 101, 101 fails at the second one. The exception leaves the invoice
            // and line views detached.
            if (!first && no != last + 1)
                throw Exception(Translate::TranslationManager().LookupString(
                    QStringLiteral("CheckNotSequential"), QStringLiteral("Pre-Assigned Check Numbers Are Not Sequential")));
            first = false;
            last = no;
        }
    } else {
        checks.SetIndexFieldNames(QStringLiteral("PaymentNo"));
    }
    checks.First();
    // Attached only now, with the order settled and the first check current, so both views open on
    // that check's rows.
    m_invoices->SetDataSetField(static_cast<TDataSetField *>(checks.FieldByName(QStringLiteral("InvoiceQuery"))));
    m_lines->SetDataSetField(static_cast<TDataSetField *>(checks.FieldByName(QStringLiteral("JEQuery"))));
    // PrepareCheck prints the lines in the order of this index.
    m_lines->SetIndexFieldNames(QStringLiteral("IndexNo"));
}

QString TDMLocalCheckWriterChecks::Text(const char *Field)
{
    return FieldText(*GetMainQueryDataset(), Field);
}

void TDMLocalCheckWriterChecks::PrepareCheck()
{
    // Append only ever adds, so anything left here would print on the next check. JEList is
    // missing from this group because it is cleared or assigned anew further down.
    for (QString *l : {&ConfirmNoList, &PassNameList, &VendorRemarksList, &BranchList, &RemitAmountList, &TotalFareList,
                       &CommAmountList, &DepartDateList, &AgentIdList, &AgentNameList, &ClientList, &InvoiceNoList,
                       &InvoiceRemarksList, &JEDtlGLNoList, &JEDtlGLNameList, &JEDtlBranchList, &JEDtlCreditList,
                       &JEDtlDebitList, &JEDtlRemarksList})
        l->clear();
    TClientDataSet &inv = *m_invoices;
    if (inv.Active()) {
        for (inv.First(); !inv.Eof(); inv.Next()) {
            Append(ConfirmNoList, FieldText(inv, "ConfirmNo"));
            Append(PassNameList, FieldText(inv, "PassengerName"));
            Append(VendorRemarksList, FieldText(inv, "VendorRemarks"));
            Append(BranchList, FieldText(inv, "Branch_LinkNo"));
            // Money goes through MoneyText and dates through DateText, so a null gives an empty
            // text here too and not a zero or a made-up date.
            Append(RemitAmountList, MoneyText(inv, "RemitAmount"));
            Append(TotalFareList, MoneyText(inv, "TotalFare"));
            Append(CommAmountList, MoneyText(inv, "CommAmt"));
            Append(DepartDateList, DateText(inv, "DepartDate"));
            Append(AgentIdList, FieldText(inv, "AgentID"));
            Append(AgentNameList, FieldText(inv, "AgentName"));
            Append(ClientList, FieldText(inv, "ClientName"));
            Append(InvoiceNoList, FieldText(inv, "InvoiceNumber"));
            Append(InvoiceRemarksList, FieldText(inv, "InvoiceRemarks"));
        }
    }
    TClientDataSet &je = *m_lines;
    // A check without entry lines gets an empty stub; the other JEDtl lists were already cleared
    // above.
    if (!je.Active() || je.IsEmpty()) {
        JEList.clear();
        return;
    }
    je.First();
    // The stub is headed by the Remarks of the first entry line. When these are empty the heading
    // takes no line and the first entry starts the text.
    JEList = FieldText(je, "Remarks");
    for (; !je.Eof(); je.Next()) {
        const qint64 debit = je.FieldByName(QStringLiteral("DebitAmount"))->AsLargeInt();
        const qint64 credit = je.FieldByName(QStringLiteral("CreditAmount"))->AsLargeInt();
        const QString branch = FieldText(je, "Branch_LinkNo");
        QString remarks = FieldText(je, "JD_Remarks");
        // A line without remarks of its own shows its account name in the stub. JEDtlRemarksList
        // below still gets the remarks as stored.
        if (remarks.isEmpty())
            remarks = FieldText(je, "GLName");
        QString line;
        // Each line is laid out in fixed columns: account from 1, branch from 10, remarks from 15,
        // debit from 35 and credit from 47. The order of the calls matters, since 25 characters of
        // remarks reach column 39 and the debit is written over that area afterwards.
        Misc::OverlayStr(FieldText(je, "GLNo"), line, 1);
        if (!branch.isEmpty())
            Misc::OverlayStr(branch.left(5), line, 10);
        Misc::OverlayStr(remarks.left(25), line, 15);
        if (debit != 0)
            Misc::OverlayStr(RightAligned(Money(debit), 12), line, 35);
        // Twelve characters from column 47 end at column 58, which is where the finished line is
        // cut.
        if (credit != 0)
            Misc::OverlayStr(RightAligned(Money(credit), 12), line, 47);
        Append(JEDtlGLNoList, FieldText(je, "GLNo"));
        Append(JEDtlGLNameList, FieldText(je, "GLName"));
        Append(JEDtlBranchList, branch);
        Append(JEDtlRemarksList, FieldText(je, "JD_Remarks"));
        // A blank stands for a zero amount. An empty text would be dropped by Append at the start
        // of the list, and the amounts would slip out of step with the accounts beside them.
        Append(JEDtlDebitList, debit != 0 ? Money(debit) : QStringLiteral(" "));
        Append(JEDtlCreditList, credit != 0 ? Money(credit) : QStringLiteral(" "));
        Append(JEList, line.left(58));
    }
}

// A field named "Payee[9]" is given the value of kind 9; blanks inside the brackets are trimmed.
// Names without a complete pair of brackets leave FieldValue as it came in, but brackets around
// anything other than an integer raise an exception.
void TDMLocalCheckWriterChecks::ProcessField(const QString &FieldName, QString &FieldValue)
{
    const qsizetype open = FieldName.indexOf(QLatin1Char('['));
    if (open < 0)
        return;
    const qsizetype close = FieldName.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return;
    const QString number = FieldName.mid(open + 1, close - open - 1).trimmed();
    bool ok = false;
    const int kind = number.toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(number));
    // The qualifier is needed because the parameter FieldValue hides the method of the same name.
    FieldValue = this->FieldValue(kind);
}

QString TDMLocalCheckWriterChecks::PayeeName()
{
    QString name = Text("PayeeName");
    if (name.isEmpty())
        name = Text("PayeeName_1");
    if (name.isEmpty() && Text("ProfileType_LinkCode") == QLatin1String("I"))
        name = Text("FirstName") + QLatin1Char(' ') + Text("LastName");
    if (name.isEmpty())
        name = Text("Name");
    return name;
}

QString TDMLocalCheckWriterChecks::PayeeNameAndAddress()
{
    // An address stored with the payment replaces the profile's address as a whole; the two are
    // not mixed. Empty profile lines are left out, so no gaps appear in the printed block.
    QString text = PayeeName();
    const QString payeeAddr = Text("PayeeAddr");
    if (!payeeAddr.isEmpty())
        return text + CRLF + payeeAddr;
    for (const char *f : {"Address1", "Address2", "AptSuite"}) {
        const QString v = Text(f);
        if (!v.isEmpty())
            text += CRLF + v;
    }
    const QString city = Text("City"), state = Text("State"), zip = Text("Zip");
    // The parts are joined with single blanks: "Reno", "NV", "89501" and "USA" give "Reno NV 89501
    // USA". The line is added only when something is in it.
    QString line = city;
    if (!city.isEmpty() && !state.isEmpty())
        line += QLatin1Char(' ');
    line += state;
    if (!line.isEmpty() && !zip.isEmpty())
        line += QLatin1Char(' ');
    if (!zip.isEmpty())
        line += zip + QLatin1Char(' ');
    line += Text("Country");
    if (!line.isEmpty())
        text += CRLF + line;
    return text;
}

// Depends on two things set up beforehand: the main set must stand on the check being printed, and
// PrepareCheck must have run for that check, or the list kinds return the texts of the one before.
QString TDMLocalCheckWriterChecks::FieldValue(int Kind)
{
    TClientDataSet &check = *GetMainQueryDataset();
    const qint64 amount = check.FieldByName(QStringLiteral("Amount"))->AsLargeInt();
    // The sign is dropped for the kinds that print the amount: -12345 is treated as 12345 cents,
    // with 123 as its whole part.
    const qint64 absolute = amount < 0 ? -amount : amount;
    const qint64 whole = absolute / 100;
    // Without a layout row the prefix and suffix are empty, and the language below falls back to
    // 0.
    auto layoutText = [this](const char *Name) {
        return CheckWriterDS ? FieldText(*CheckWriterDS, Name) : QString();
    };
    const QDateTime paid = check.FieldByName(QStringLiteral("PaymentDate"))->IsNull()
                               ? QDateTime()
                               : check.FieldByName(QStringLiteral("PaymentDate"))->AsDateTime();
    switch (Kind) {
    case 1: {
        const int lang = CheckWriterDS && !CheckWriterDS->FieldByName(QStringLiteral("CWLang"))->IsNull()
                             ? int(CheckWriterDS->FieldByName(QStringLiteral("CWLang"))->AsLargeInt())
                             : 0;
        return TCheckAmountWords::InLanguage(absolute, lang) + layoutText("Suffix") +
               QStringLiteral(" *").repeated(40);
    }
    case 2: return layoutText("Prefix") + Money(absolute);
    case 3: return Text("CheckNo");
    case 4: return ConfirmNoList;
    case 5: return DateTimeText(paid);
    case 6: return JEList;
    case 7: return PassNameList;
    case 8: return PayeeNameAndAddress();
    case 9: return PayeeName();
    case 10: return Text("Remarks");
    case 11: return VendorRemarksList;
    case 12: return BranchList;
    case 13: return DepartDateList;
    case 14: return RemitAmountList;
    case 15: return ClientList;
    case 16: return AgentIdList;
    case 17: return InvoiceNoList;
    case 18: return Text("FirstName") + QLatin1Char(' ') + Text("LastName");
    // Cents always take two digits: 12305 has 123 as its whole part, and 12305 - 12300 = 5 prints
    // as "05".
    case 19: return QStringLiteral("%1").arg(absolute - 100 * whole, 2, 10, QLatin1Char('0'));
    case 20: return TCheckAmountWords::DigitWord(absolute, 1);
    case 21: return TCheckAmountWords::DigitWord(absolute, 10);
    case 22: return TCheckAmountWords::DigitWord(absolute, 100);
    case 23: return TCheckAmountWords::DigitWord(absolute, 1000);
    case 24: return TCheckAmountWords::DigitWord(absolute, 10000);
    case 25: return TCheckAmountWords::DigitWord(absolute, 100000);
    case 26: return InvoiceRemarksList;
    case 27: return Text("CheckRemarks");
    case 28: {
        const QString second = Text("Address2");
        return Text("Address1") + (second.isEmpty() ? QString() : CRLF + second);
    }
    case 29: return Text("City");
    case 30: return Text("State");
    case 31: return Text("Zip");
    case 32: return Text("Country");
    case 33: return UserName;
    // Read from the clock at each call, so two checks of one run can carry different times.
    case 34: return DateTimeText(QDateTime::currentDateTime());
    case 35: return Text("PaymentNo");
    case 36: return JEDtlGLNoList;
    case 37: return JEDtlGLNameList;
    case 38: return JEDtlBranchList;
    case 39: return JEDtlCreditList;
    case 40: return JEDtlDebitList;
    case 41: return JEDtlRemarksList;
    case 42: return Text("InvoiceRef");
    // The year, month and day kinds are empty when the payment has no date.
    case 43: return paid.isValid() ? paid.toString(QStringLiteral("yyyy")) : QString();
    case 44: return paid.isValid() ? paid.toString(QStringLiteral("MM")) : QString();
    case 45: return paid.isValid() ? paid.toString(QStringLiteral("dd")) : QString();
    case 46: return AgentNameList;
    case 47: return TotalFareList;
    case 48: return CommAmountList;
    default: return QString();
    }
}

void TDMLocalCheckWriterChecks::UpdateCheckNo(qint64 PaymentNo, int CheckNo)
{
    // The number is written through one of two routes. A server object living in this process is
    // called directly; otherwise the same call goes over the channel together with its once key.
    // The arguments are positional, the payment number as 64 bits and then the check number as 32
    // bits, so their order and types must match the receiving method.
    CallServerOnce(QStringLiteral("TDMLocalCheckWriterChecks.UpdateCheckNo"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerCheckWriterChecks *>(LocalAppServer())) {
            server->UpdateCheckNo(PaymentNo, CheckNo);
            return;
        }
        TTransportValues args{TransportValues::FromInt64(PaymentNo), TransportValues::FromInt32(CheckNo)};
        Channel().Call(QStringLiteral("UpdateCheckNo"), args, OnceKey);
    });
}
