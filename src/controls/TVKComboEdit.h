#pragma once
// A lookup edit over a client query module (TDMLocalBaseQuery) that answers the lookups,
// or over a plain client dataset when no module is set.

#include "controls/TVKBaseComboEdit.h"

class TDMLocalBaseQuery;
class TParams;

class TVKComboEdit : public TVKBaseComboEdit
{
    Q_OBJECT

public:
    explicit TVKComboEdit(QWidget* Parent = nullptr);

    TDMLocalBaseQuery* DSProvider() const { return m_dsProvider; }
    void SetDSProvider(TDMLocalBaseQuery* Provider) { m_dsProvider = Provider; }

    // A new run: the module's parameters cleared (RecNo 0: a search by the text).
    virtual void PrepareQuery(qint64 RecNo);
    virtual TParams& GetParams();
    TParams& Params() { return GetParams(); }

    TClientDataSet* GetDataset() override;
    bool RunQuery() override;
    void CloseQuery() override;
    // Resolves unresolved text first, unless AllowIncomplete.
    qint64 GetNumber() override;

protected:
    void SetParam(const QString& Name, const QVariant& Value);

private:
    TDMLocalBaseQuery* m_dsProvider = nullptr;
};
