#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

#include <map>
#include <memory>

class TSqlTransaction;
class TdmServerAttachment;

// Profiles of the first generation: one profile read as a nested record
// (travelers with their addresses, cards, communications, preferred vendors
// and reservation-system entries; the profile's own cards, communications,
// addresses, groups, agents, rates, codes, fields and remarks), saved row by
// row in one transaction, and deleted only when nothing refers to it; plus
// the single-purpose profile methods. Every statement is limited to the
// session's agency.
class TdmServerProfile : public TdmBaseDSUpdateProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerProfile"); }
    QString GetGeneratorName() override { return QStringLiteral("ProfileNo_generator"); }
    QString GetTableName() override { return QStringLiteral("Profile"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("ProfileNo"); }

    TdmServerProfile();
    ~TdmServerProfile() override;

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    // RecNo and, when true, NoCCData (no card numbers at all).
    void CreateParams(TParams &Params) override;
    // The profile numbered RecNo; empty for a missing one or another
    // agency's. The web password is never read; full card numbers only for
    // a user allowed to see them, each one handed out logged.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void PrepareUpdateQueries() override;
    // Refused as a whole without the right to write profiles.
    int ApplyUpdates(TClientDataSet &Delta, QVariant &OwnerData) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    // The right to delete, then every reference that keeps the profile.
    void InternalDeleteRecord(qint64 RecNo) override;

    // Single-purpose methods.
    qint64 GetProfileOpenBalance(qint64 ProfileNo);
    qint64 GetProfileCreditLimit(qint64 ProfileNo);
    qint64 GetUnappliedBalance(qint64 ProfileNo);
    // Full numbers only for a user allowed to see them (each logged); others
    // get the masked numbers.
    QString GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo);
    QString GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo);
    void GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo);
    void GetRateInfo(qint64 ProfileNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID, qint32 TravelTypeNo);
    bool CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo);
    qint64 FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile);
    void GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate, qint64 &Amount,
                          qint32 &ProfileInsideRate, qint32 &ProfileOutsideRate, qint32 &TTInsideRate,
                          qint32 &TTOutsideRate, qint64 &TTInsideAmt, qint64 &TTOutsideAmt, QString &InterfaceID);
    QString GetProfileProvince(qint64 ProfileNo, QString &ProfileName);
    bool ProfileHasClientAgents(qint64 ProfileNo);
    bool ProfileHasSingleLinkYPTravelers(qint64 ProfileNo);
    bool IsPassengerLinkedToRescardPassengers(qint64 PassengerNo);
    // Mass changes: one transaction for the whole list, progress every 100
    // profiles, "<Method> Cancelled" and nothing kept on a cancel.
    void AddGroupsToProfiles(const QString &NewValue, QVariant &RecNoList);
    void AddRemoveGroups(QVariant &RecNoList, const QString &GroupsToAdd, const QString &GroupsToRemove,
                         qint32 &ProfilesSkipped);
    void ReplaceGroup(QVariant &RecNoList, const QString &OldGroup, const QString &NewGroup, qint32 &ProfilesSkipped);
    void AddRemoveMarketingCodes(const QVariant &RecNoList, const QVariant &CodesToAdd, const QVariant &CodesToRemove,
                                 qint32 &ProfilesSkipped);
    // Adds the address fields (no prefix) to D's field definitions.
    void PrepAddressCDS(TClientDataSet &D);

protected:
    void UnbindQueries() override;

private:
    struct TLevel
    {
        std::unique_ptr<TModuleQuery> Insert;
        std::unique_ptr<TModuleQuery> Update;
        std::unique_ptr<TModuleQuery> Delete;
    };
    TModuleQuery m_work{QStringLiteral("ProfileWork"), true};
    std::unique_ptr<TdmServerAttachment> m_attachment;
    std::map<QString, TLevel> m_levels;
    bool m_prepared = false;
    int m_savepoint = 0;

    TdmServerAttachment &Attachment();
    TSqlTransaction &Work();
    // Runs a statement on Work(); a row it writes links only rows of the
    // session's agency.
    qint64 Write(const QString &Sql, const QVariantMap &Params = {});
    QVariantMap Scoped(QVariantMap Params);
    template <class F> void InTransaction(const QString &Name, F Work);
    QList<QVariantList> Select(const QString &Sql, const QVariantMap &Params);
    // Runs a statement under a savepoint; false (and the transaction still
    // usable) when the database refuses it.
    bool TryExecute(const QString &Sql, const QVariantMap &Params, qint64 *Rows = nullptr);
    bool TryQuery(TModuleQuery &Query);
    // Runs Body under a savepoint; a failure is logged and undone, and the save goes on.
    template <class F> bool Ignoring(const QString &What, F Body);
    // An insert that fails (the row is there through another profile) becomes an update.
    void InsertElseUpdate(TClientDataSet &Delta, TUpdateKind Kind, const QString &LevelName, const QString &Table,
                          const QString &Keys);
    TLevel &Level(const QString &Name);
    bool MayViewFullNumbers() const;
    void CheckWritePermission(const QString &ProfileType);
    void CheckDeleteProfile(qint64 ProfileNo);
    void DeleteProfileRows(qint64 ProfileNo);
    void DeleteTraveler(qint64 ProfileNo, qint64 PassengerNo, qint64 AddressNo);
    void ReadCards(TClientDataSet &Target, const QString &NestedName, bool Decrypt);

    // The row's key (a new one from the generator), handed to its new children's Link.
    // Table: where a row with a key this session did not draw must already be stored.
    qint64 AssignKey(TClientDataSet &Delta, const QString &Key, const QString &Link, const QString &Generator,
                     const QString &Table);
    void WriteProfile(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteStandard(TClientDataSet &Delta, TUpdateKind Kind, const QString &LevelName, const QString &Table,
                       const QString &Keys);
    void WriteCard(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteComm(TClientDataSet &Delta, TUpdateKind Kind, bool Traveler);
    void WriteTraveler(TClientDataSet &Delta, TUpdateKind Kind);
    // True when the traveler's address was cleared and deleted.
    bool WriteTravelerAddress(TClientDataSet &Delta);
    void WriteAddressUse(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteAttachment(TClientDataSet &Delta, TUpdateKind Kind);
    void WriteProfileMarketing(TClientDataSet &Delta, TUpdateKind Kind);

    // The mass changes' frame: RecNoList as profile numbers, the stamp of a
    // changed profile, progress and cancel.
    void ForEachProfile(const QString &Method, const QVariant &RecNoList, qint32 &ProfilesSkipped,
                        const std::function<bool(qint64)> &Change);
    bool InsertGroup(qint64 ProfileNo, const QString &Group);
    bool DeleteGroup(qint64 ProfileNo, const QString &Group);
    QString NumberLines(qint64 ProfileNo, qint64 InvoiceNo, bool Bank);
};
