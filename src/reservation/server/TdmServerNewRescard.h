#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

#include <functional>
#include <memory>

class TQueryResultDataSet;

class TdmServerNewAttachment;

// A reservation card as one nested record: the card with its travelers,
// destinations and extra fields, per reservation its amounts, travelers,
// extra fields and providers (with their segments and travelers), and the
// card's attachments. Reads one card by RecNo, saves the changes of a card
// in one transaction and deletes a card unless activities, bookings or
// inventory use it. Every statement is the session agency's.
class TdmServerNewRescard : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewRescard();
    ~TdmServerNewRescard() override;

    QString ClassName() const override { return QStringLiteral("TdmServerNewRescard"); }

    TModuleQuery InsertAttachmentRescard{QStringLiteral("InsertAttachmentRescard"), true};
    TModuleQuery DummyUpdateQuery{QStringLiteral("DummyUpdateQuery"), true};

    // Server methods.
    // The card holding the reservation; -1 when there is none.
    qint64 GetRescardLinkNoFromReservation(qint64 ReservationNo);
    // True when the reservation's bookings that are not client-voided add
    // up (fare, client GST and commission) to more than zero.
    bool IsReservationInvoiced(qint64 ReservationNo);
    void DoDummyRescardUpdate(qint64 RescardNo);
    void DeleteRescard(qint64 RescardNo);

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    // Without RecNo nothing is read (a new card's empty record).
    void RunQuery() override;
    void PrepareUpdateQueries() override;
    void BeginApplyUpdates() override;
    void InternalDeleteRecord(qint64 RecNo, QString &Result) override;
    // The full pay card number of reservation RecNo, for a session allowed
    // to see it (the view is logged).
    void InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo, qint64 ParentRecNo,
                             const QString &OldValueText, const QString &FieldName, QString &Result) override;

    // New travelers of the card get their keys before anything is written;
    // reservation and provider travelers on a traveler's temporary key
    // follow it to the generated one.
    void RemapRescardPassengerLinks(TClientDataSet &Card);
    // The card number of a reservation row just written: stored masked for
    // the card and account pay methods, always enciphered.
    void EncryptPay1CheckCCNo(TClientDataSet &Delta, TUpdateKind UpdateKind);
    void ProcessRescardDelta(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs, bool &Applied);
    void ProcessRescardAttachmentDelta(TClientDataSet &Delta, TUpdateKind UpdateKind, TVeskoFieldDefs &FieldDefs,
                                       bool &Applied);

protected:
    void UnbindQueries() override;

private:
    // Reads the rows of one statement into the card already read, below the
    // nested levels named ("field,key" each).
    void ReadLevels(const QString &SQL, const QStringList &Levels, const QString &ExcludeCols);
    QString Columns(const QString &ChildName, const QString &ExcludeNames = QString());
    qint64 Exec(TModuleQuery &Query, const QString &SQL, const QVariantMap &Params);
    // Runs a select on a connection of its own call; Read sees the first row, if any.
    void ReadValues(const QString &Action, const QString &SQL, const QVariantMap &Params,
                    const std::function<void(TQueryResultDataSet &)> &Read);
    bool Exists(const QString &SQL, qint64 RescardNo);
    void CheckDeleteRight();
    void DeleteRescardRows(qint64 RescardNo);

    std::unique_ptr<TdmServerNewAttachment> m_attachment;
    TVeskoFieldDefs *ReservationFieldDefs = nullptr;
    TVeskoFieldDefs *RescardProviderFieldDefs = nullptr;
    TVeskoFieldDefs *ResProvPassengersFieldDefs = nullptr;
    TVeskoFieldDefs *ResrvtnPassengersFieldDefs = nullptr;
    TVeskoFieldDefs *RescardPassengersFieldDefs = nullptr;
    TModuleQuery m_read{QStringLiteral("RescardReadQuery")};
    TModuleQuery m_work{QStringLiteral("RescardWorkQuery"), true};
};
