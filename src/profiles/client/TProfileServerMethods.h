/*
 * Answers small questions about a profile through one pattern, written once for whichever client
 * base and server module the template is given. Each call runs a lambda under CallServer; inside
 * it LocalServer() picks the path, a direct C++ call when the server module lives in this process,
 * else a Channel().Call with the arguments packed in order. Results that come back through
 * reference parameters are read from the same argument list by position, so packing order and
 * read-back indexes must change together. AddGroupsToProfiles is the one write and goes through
 * CallServerOnce instead.
 */
#pragma once

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/TServerModuleChannel.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// The single-fact calls both profile server modules answer alike, for
// both profile client modules: straight to the server module in process,
// else by name over the transport, each under the retry rule with the label
// "TDMLocalProfile.<Method>".
template <class Base, class Server> class TProfileServerMethods : public Base
{
public:
    using Base::Base;

    // Arguments travel by position, so their order in the list has to match the order of the
    // direct call. Both return statements must yield bool, since the lambda has no declared return
    // type.
    bool CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo)
    {
        return this->CallServer(Label("CheckInterfaceID"), [&] {
            if (Server *s = LocalServer())
                return s->CheckInterfaceID(ID, ProfileType, ProfileNo);
            return TransportValues::ToBoolean(this->Channel().Call(
                QStringLiteral("CheckInterfaceID"),
                TTransportValues{TransportValues::FromText(ID), TransportValues::FromText(ProfileType),
                                 TransportValues::FromInt64(ProfileNo)}));
        });
    }

    // -1 when no profile has the id.
    qint64 FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile)
    {
        // The return type is spelled out so that both paths convert to qint64 even if their
        // expressions differ in type; without it the lambda would compile only when the two types
        // are identical.
        return this->CallServer(Label("FindProfileByID"), [&]() -> qint64 {
            if (Server *s = LocalServer())
                return s->FindProfileByID(ID, ProfileType, IsAirlineProfile);
            return TransportValues::ToInt64(this->Channel().Call(
                QStringLiteral("FindProfileByID"),
                TTransportValues{TransportValues::FromText(ID), TransportValues::FromText(ProfileType),
                                 TransportValues::FromBoolean(IsAirlineProfile)}));
        });
    }

    // Rate1, Rate2 and InterfaceID go in with the caller's values and come back replaced. If the
    // call throws, the transport path has not yet touched them, so a repeated run of the lambda
    // packs the same values again.
    void GetRateInfo(qint64 ProfileNo, qint32 TravelTypeNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID)
    {
        this->CallServer(Label("GetRateInfo"), [&] {
            // TravelTypeNo is the second parameter here but the last one on the server, so this
            // call and the list below both reorder it.
            if (Server *s = LocalServer())
                return s->GetRateInfo(ProfileNo, Rate1, Rate2, InterfaceID, TravelTypeNo);
            // A named list rather than a temporary, because Call writes the results back into it
            // and they are read afterwards.
            TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt32(Rate1),
                                  TransportValues::FromInt32(Rate2), TransportValues::FromText(InterfaceID),
                                  TransportValues::FromInt32(TravelTypeNo)};
            this->Channel().Call(QStringLiteral("GetRateInfo"), args);
            // Positions count from 0 with ProfileNo at 0, so the three results sit at 1 to 3 and
            // TravelTypeNo, a pure input, at 4 is not read back.
            Rate1 = TransportValues::ToInt32(args[1]);
            Rate2 = TransportValues::ToInt32(args[2]);
            InterfaceID = TransportValues::ToText(args[3]);
        });
    }

    // Works like GetRateInfo with four 32-bit results. ProfileNo is the sole pure input, so
    // everything after position 0 is read back.
    void GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo)
    {
        this->CallServer(Label("GetGLNumbers"), [&] {
            if (Server *s = LocalServer())
                return s->GetGLNumbers(ProfileNo, GL1, GL2, GL2Rate, GLBranchNo);
            TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt32(GL1),
                                  TransportValues::FromInt32(GL2), TransportValues::FromInt32(GL2Rate),
                                  TransportValues::FromInt32(GLBranchNo)};
            this->Channel().Call(QStringLiteral("GetGLNumbers"), args);
            // These lines run only once Call has returned; an exception leaves all four of the
            // caller's variables as they were.
            GL1 = TransportValues::ToInt32(args[1]);
            GL2 = TransportValues::ToInt32(args[2]);
            GL2Rate = TransportValues::ToInt32(args[3]);
            GLBranchNo = TransportValues::ToInt32(args[4]);
        });
    }

    // The balance is carried as a 64-bit integer on both paths; narrowing it to 32 bits would cut
    // off large values.
    qint64 GetUnappliedBalance(qint64 ProfileNo)
    {
        return this->CallServer(Label("GetUnappliedBalance"), [&]() -> qint64 {
            if (Server *s = LocalServer())
                return s->GetUnappliedBalance(ProfileNo);
            return TransportValues::ToInt64(this->Channel().Call(
                QStringLiteral("GetUnappliedBalance"), TTransportValues{TransportValues::FromInt64(ProfileNo)}));
        });
    }

    // The two number lists differ just in the server method they name, so both pass through
    // NumbersOnFile and the flag chooses between them.
    QString GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo) { return NumbersOnFile(true, ProfileNo, InvoiceNo); }
    QString GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo) { return NumbersOnFile(false, ProfileNo, InvoiceNo); }

    // Yields two results: the province as the return value and the name through ProfileName, whose
    // incoming value is sent along too.
    QString GetProfileProvince(qint64 ProfileNo, QString &ProfileName)
    {
        return this->CallServer(Label("GetProfileProvince"), [&] {
            if (Server *s = LocalServer())
                return s->GetProfileProvince(ProfileNo, ProfileName);
            TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromText(ProfileName)};
            // The return value is held first because ProfileName can be taken from the list only
            // after Call has filled it.
            const QString province =
                TransportValues::ToText(this->Channel().Call(QStringLiteral("GetProfileProvince"), args));
            ProfileName = TransportValues::ToText(args[1]);
            return province;
        });
    }

    // The first three parameters are inputs; the other nine are sent with their current values and
    // overwritten by the answer. Rates are 32-bit and amounts 64-bit, and each must be read back
    // with the conversion that matches how it was packed.
    void GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate, qint64 &Amount,
                          qint32 &ProfileInsideRate, qint32 &ProfileOutsideRate, qint32 &TTInsideRate,
                          qint32 &TTOutsideRate, qint64 &TTInsideAmt, qint64 &TTOutsideAmt, QString &InterfaceID)
    {
        this->CallServer(Label("GetAgentRateInfo"), [&] {
            if (Server *s = LocalServer())
                return s->GetAgentRateInfo(AgentNo, AgentType, TrTyp, Rate, Amount, ProfileInsideRate,
                                           ProfileOutsideRate, TTInsideRate, TTOutsideRate, TTInsideAmt, TTOutsideAmt,
                                           InterfaceID);
            TTransportValues args{TransportValues::FromInt64(AgentNo),          TransportValues::FromText(AgentType),
                                  TransportValues::FromInt32(TrTyp),            TransportValues::FromInt32(Rate),
                                  TransportValues::FromInt64(Amount),           TransportValues::FromInt32(ProfileInsideRate),
                                  TransportValues::FromInt32(ProfileOutsideRate), TransportValues::FromInt32(TTInsideRate),
                                  TransportValues::FromInt32(TTOutsideRate),    TransportValues::FromInt64(TTInsideAmt),
                                  TransportValues::FromInt64(TTOutsideAmt),     TransportValues::FromText(InterfaceID)};
            this->Channel().Call(QStringLiteral("GetAgentRateInfo"), args);
            // Read-back starts at 3, after AgentNo, AgentType and TrTyp, and ends at 11 with
            // InterfaceID. Adding a parameter in the middle shifts every later index, for example
            // Amount from 4 to 5.
            Rate = TransportValues::ToInt32(args[3]);
            Amount = TransportValues::ToInt64(args[4]);
            ProfileInsideRate = TransportValues::ToInt32(args[5]);
            ProfileOutsideRate = TransportValues::ToInt32(args[6]);
            TTInsideRate = TransportValues::ToInt32(args[7]);
            TTOutsideRate = TransportValues::ToInt32(args[8]);
            TTInsideAmt = TransportValues::ToInt64(args[9]);
            TTOutsideAmt = TransportValues::ToInt64(args[10]);
            InterfaceID = TransportValues::ToText(args[11]);
        });
    }

    // A plain read with no reference results, so a repeat under the retry rule changes nothing on
    // the caller's side.
    bool ProfileHasClientAgents(qint64 ProfileNo)
    {
        return this->CallServer(Label("ProfileHasClientAgents"), [&] {
            if (Server *s = LocalServer())
                return s->ProfileHasClientAgents(ProfileNo);
            return TransportValues::ToBoolean(this->Channel().Call(
                QStringLiteral("ProfileHasClientAgents"), TTransportValues{TransportValues::FromInt64(ProfileNo)}));
        });
    }

    // A write: sent once, so a repeat after a lost connection is not run twice.
    void AddGroupsToProfiles(const QString &NewValue, const QList<qint64> &RecNoList)
    {
        // OnceKey identifies this write to the receiver and must be handed on to Call; without it
        // a repeat could not be told from a new request. The in-process path has no connection to
        // lose and leaves the key unused.
        this->CallServerOnce(Label("AddGroupsToProfiles"), [&](const QString &OnceKey) {
            if (Server *s = LocalServer()) {
                QVariantList numbers;
                // Each number is put in the variant list as a double, which holds whole numbers
                // exactly up to 2^53.
                for (qint64 n : RecNoList)
                    numbers << double(n);
                QVariant list(numbers);
                return s->AddGroupsToProfiles(NewValue, list);
            }
            // The transport carries no variant array: the numbers travel as text.
            QStringList numbers;
            // Numbers 5, 7 and 12 become the text "5,7,12". The order is kept and duplicates are
            // not removed, and an empty list still makes the call.
            for (qint64 n : RecNoList)
                numbers << QString::number(n);
            this->Channel().Call(QStringLiteral("AddGroupsToProfiles"),
                                 TTransportValues{TransportValues::FromText(NewValue),
                                                  TransportValues::FromText(numbers.join(u','))},
                                 OnceKey);
        });
    }

protected:
    // The in-process server module; null over the transport.
    Server *LocalServer() const { return dynamic_cast<Server *>(this->LocalAppServer()); }
    // Takes a plain literal read as Latin-1. The prefix is fixed, so labels are the same whichever
    // client module derives from the template.
    static QString Label(const char *Method) { return QStringLiteral("TDMLocalProfile.") + QLatin1String(Method); }

private:
    // The flag is tested twice, for the transport name and for the direct call, and the two
    // choices must agree or the paths would return different numbers.
    QString NumbersOnFile(bool Cards, qint64 ProfileNo, qint64 InvoiceNo)
    {
        const QString method = Cards ? QStringLiteral("GetCCNumbers") : QStringLiteral("GetBankNumbers");
        // The label is put together here because the method name is already a QString and Label
        // accepts only a char pointer.
        return this->CallServer(QStringLiteral("TDMLocalProfile.") + method, [&] {
            if (Server *s = LocalServer())
                return Cards ? s->GetCCNumbers(ProfileNo, InvoiceNo) : s->GetBankNumbers(ProfileNo, InvoiceNo);
            return TransportValues::ToText(this->Channel().Call(
                method, TTransportValues{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt64(InvoiceNo)}));
        });
    }
};
