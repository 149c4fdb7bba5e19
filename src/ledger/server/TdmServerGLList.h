#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"
#include "platform/dataset/ClientDataSet.h"

#include <memory>

// The chart of accounts as the account setup list edits it: the agency's
// G/L accounts with their type and category names and whether journal
// lines are posted to them, written row by row in one apply; and, through a
// second provider, the financial-model categories (one list for the whole
// database).
class TdmServerGLList : public TdmBaseDSUpdateProvider
{
public:
    static QString CategoryProviderName() { return QStringLiteral("GLCategoryDataSetProvider"); }

    QString ClassName() const override { return QStringLiteral("TdmServerGLList"); }
    QString GetTableName() override { return QStringLiteral("GL"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("GLNo"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    QString GetNonUpdateFields() override { return QStringLiteral("GLType, CategoryName, JEDetailNo, Cat_Type"); }

    // The second provider's data: every financial-model category
    // (CategoryNo, CategoryTypeCode, Name) in CategoryNo order.
    void GLCategoryDataSetProviderGetData(TClientDataSet &DataSet);
    // The same list as a server method, for clients on the application
    // server, which reach only a module's main provider.
    TClientDataSet &GetGLCategories();

    // The stored columns of an account, in the order of the result dataset.
    static const QStringList &StoredColumns();

private:
    std::unique_ptr<TClientDataSet> m_categories;
};
