#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// Every text and list criterion of a user-defined report, with the compare
// codes that make it count, for the tests that send hostile values in them.
namespace ReportCriteriaCases
{
inline const QString Payload = QStringLiteral("x' or '1'='1'); delete from Invoice; --");

struct TCase
{
    const char *Param;
    QVariantMap With;
    bool List; // a comma list of codes or numbers
};

inline const QList<TCase> &All()
{
    static const QList<TCase> cases{
        {"PassengerNameValue", {{"PassengerNameCond", 1}}, false},
        {"PassengerNameValue", {{"PassengerNameCond", 7}}, false},
        {"TicketConfirmNo", {}, false},
        {"ClientPayCkCCNo", {}, false},
        {"VendorPayStatus", {}, false},
        {"ClientRemarksValue", {{"ClientRemarksCond", 6}}, false},
        {"VendorRemarksValue", {{"VendorRemarksCond", 8}}, false},
        {"UDIDValue", {{"UDIDSelNo", 12}, {"UDIDCond", 7}}, false},
        {"UDIDValue", {{"UDIDSelNo", 12}, {"UDIDCond", 1}}, false},
        {"Department", {}, false},
        {"FlownCarrier", {}, false},
        {"ValidatingCarrier", {}, false},
        {"CCTypesList", {}, false},
        {"City", {}, false},
        {"Origin", {}, false},
        {"Destination", {}, false},
        {"ClientGroupValue", {{"ClientGroupCond", 7}}, false},
        {"ClientGroupValue", {{"ClientGroupCond", 8}}, false},
        {"VendorGroupValue", {{"VendorGroupCond", 2}}, false},
        {"InvoiceGroupValue", {{"InvoiceGroupCond", 10}}, false},
        {"InsideAgentGroupValue", {{"InsideAgentGroupCond", 5}}, false},
        {"OutsideAgentGroupValue", {{"OutsideAgentGroupCond", 9}}, false},
        {"InvoiceTypeList", {}, true},
        {"BranchList", {}, true},
        {"SubmitToList", {}, true},
        {"TravelTypeList", {}, true},
        {"TicketTypeList", {}, true},
        {"ClientPayStatusList", {}, true},
        {"ClientPayMethodList", {}, true},
    };
    return cases;
}

// A harmless value of the criterion, and the same with the payload after
// it (a list gets it as a further item).
inline QString Harmless(bool List) { return List ? QStringLiteral("1") : QStringLiteral("4111111111111111"); }
inline QString Hostile(bool List) { return (List ? QStringLiteral("1,") : QStringLiteral("4111111111111111 ")) + Payload; }
} // namespace ReportCriteriaCases
