#pragma once
// A lookup edit for a profile (client, vendor, agent, other): the beginning of a name (or
// of an interface id) lists the active profiles that match, ordered by name, with a
// preview of the highlighted one. The chosen profile's number is ProfileNo.

#include "controls/TVKComboEdit.h"

enum TProfileTypeFlag {
    prIndividual = 0x01,
    prCommercial = 0x02,
    prVendor = 0x04,
    prAgent = 0x08,
    prOther = 0x10,
};
using TProfileTypes = int;
constexpr TProfileTypes AllProfileTypes = prIndividual | prCommercial | prVendor | prAgent | prOther;

class TVKProfileEdit : public TVKComboEdit
{
    Q_OBJECT

public:
    explicit TVKProfileEdit(QWidget* Parent = nullptr);
    ~TVKProfileEdit() override;

    TProfileTypes ProfileTypes = AllProfileTypes;
    // The chosen profile's ProfileType_LinkCode, " " when none.
    QString ProfileType() const { return m_profileType; }
    bool ShowCity = false;
    // 0 by name, 1 by interface id.
    int SearchBy() const { return m_searchBy; }
    void SetSearchBy(int By);
    bool IncServiceProviderOnly = false;
    // A state or zip code the profiles must have; empty for any.
    QString MatchState;
    QString MatchZip;
    qint64 TravelCatNo = 0;
    qint64 WithPrimAgentNo = 0;
    bool WithBranches = false;

    qint64 ProfileNo() { return GetNumber(); }
    // 0 or -1 empties the edit; another number is looked up ("Invalid Profile Number").
    void SetProfileNo(qint64 No);
    // Shows Name and takes No without a lookup.
    void SetProfileNameAndNo(const QString& Name, qint64 No);

    // The module that answers profile lookups, given to every profile edit now and later.
    static TDMLocalBaseQuery* DefaultDSProvider();
    static void SetDefaultDSProvider(TDMLocalBaseQuery* Provider);

    void PrepareQuery(qint64 RecNo) override;
    bool RunQuery() override;
    void GetListItemText(QString& Text) override;
    void GetPreviewText(int Index, QString& Text) override;
    void SelectCurrentRecord(const QString& Text) override;
    void ResolveText() override;
    void MenuItemClick(QAction* Sender) override;
    void SetControlValue(const QString& TxtValue, qint64 NumValue) override;

    QAction* SearchByName = nullptr;
    QAction* SearchById = nullptr;

signals:
    // Sent by a disabled edit too: a locked profile can still be opened.
    void OnDblClick(TVKProfileEdit* Sender);

protected:
    bool event(QEvent* E) override;

private:
    QString RowField(const QString& Name) const;
    QString m_profileType = QStringLiteral(" ");
    int m_searchBy = 0;
};
