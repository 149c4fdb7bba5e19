#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

#include <memory>

class TdmServerNewAttachment;
class TdmServerProfile;

// The newer-generation profile module: the profile as a field-definition
// tree (read, saved and turned into dataset JSON by the base), a delete
// check that explains itself, a traveler link without questions and JSON
// exports of a profile or one traveler. Card and account numbers are kept
// enciphered and never read back in clear; DecryptCCNo serves one number to
// a user allowed to see it. Most single-purpose methods are the first
// generation's, served by an owned instance of that module.
class TdmServerNewProfile : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewProfile();
    ~TdmServerNewProfile() override;

    QString ClassName() const override { return QStringLiteral("TdmServerNewProfile"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    QString PrepareQuery() override;
    // Without recNo nothing is read; card numbers are never deciphered here.
    void RunQuery() override;
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;
    void InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo, qint64 ParentRecNo,
                             const QString &OldValueText, const QString &FieldName, QString &Result) override;

    // Never raises: every reason the profile cannot go, or the failure, is in ErrorMsg.
    void CheckDeleteProfile(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg);
    void SilentLinkProfilePassenger(qint32 ProfNo, qint32 PassNo);
    QString ProfileToJSON(qint64 ProfileNo);
    QString TravelerToJSON(qint64 ProfileNo, qint64 TravelerNo);

    // The first generation's methods.
    qint64 GetProfileOpenBalance(qint64 ProfileNo);
    qint64 GetProfileCreditLimit(qint64 ProfileNo);
    qint64 GetUnappliedBalance(qint64 ProfileNo);
    // Lines of masked numbers with the key DecryptCCNo takes; the card lines
    // only for the back office.
    QString GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo);
    QString GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo);
    void GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate, qint64 &Amount,
                          qint32 &ProfileInsideRate, qint32 &ProfileOutsideRate, qint32 &TTInsideRate,
                          qint32 &TTOutsideRate, qint64 &TTInsideAmt, qint64 &TTOutsideAmt, QString &InterfaceID);
    void GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo);
    void GetRateInfo(qint64 ProfileNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID, qint32 TravelTypeNo);
    bool CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo);
    qint64 FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile);
    QString GetProfileProvince(qint64 ProfileNo, QString &ProfileName);
    bool ProfileHasClientAgents(qint64 ProfileNo);
    bool ProfileHasSingleLinkYPTravelers(qint64 ProfileNo);
    bool IsPassengerLinkedToRescardPassengers(qint64 PassengerNo);
    void AddGroupsToProfiles(const QString &NewValue, QVariant &RecNoList);
    void AddRemoveGroups(QVariant &RecNoList, const QString &GroupsToAdd, const QString &GroupsToRemove,
                         qint32 &ProfilesSkipped);
    void ReplaceGroup(QVariant &RecNoList, const QString &OldGroup, const QString &NewGroup, qint32 &ProfilesSkipped);
    void AddRemoveMarketingCodes(const QVariant &RecNoList, const QVariant &CodesToAdd, const QVariant &CodesToRemove,
                                 qint32 &ProfilesSkipped);

protected:
    void UnbindQueries() override;

private:
    TModuleQuery m_work{QStringLiteral("NewProfileWork"), true};
    std::unique_ptr<TdmServerProfile> m_first;
    std::unique_ptr<TdmServerNewAttachment> m_attachment;
    int m_savepoint = 0;

    TdmServerProfile &First();
    QList<QVariantList> SelectRows(const QString &Sql, const QVariantMap &Params);
    qint64 Execute(const QString &Sql, const QVariantMap &Params);
    template <class F> void InTransaction(const QString &Name, F Work);
    void CheckSavePermission();
    void StampProfile(TClientDataSet &Delta);
    void ProcessProfile(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied);
    void ProcessProfileMarketing(TClientDataSet &Delta, TUpdateKind Kind, bool &Applied);
    // The list's statement for the row; an insert that fails (the row is
    // there through another profile) becomes an update. True when inserted.
    bool InsertElseUpdate(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    // Runs Body under a savepoint; a failure is logged and undone, and the save goes on.
    template <class F> bool Ignoring(const QString &What, F Body);
    void PrepareCard(TClientDataSet &Row);
    void ProcessCard(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool Traveler);
    void ProcessComm(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool Traveler);
    void ProcessAddressUse(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void ProcessAttachment(TClientDataSet &Delta, TUpdateKind Kind, bool &Applied);
    void PrepareTraveler(TClientDataSet &Row);
    void ProcessTraveler(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    void ProcessTravelerAddress(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs);
    QString NumberLines(qint64 ProfileNo, qint64 InvoiceNo, bool Bank);
    // Reasons (empty when none) and warnings of a delete; raises on a refused right or a missing profile.
    void DeleteReasons(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg);
    void DeleteProfile(qint64 ProfileNo);
    QString ReadAsJSON(qint64 ProfileNo, qint64 TravelerNo);
};
