/*
 * Loads the G/L setup as one main dataset with four nested ones, then copies their rows into the
 * public account caches. RunQuery only binds the nested datasets; RefreshGLSetupCDS runs it first
 * and then fills the caches, so the caches change only through the latter.
 */
#include "setup/client/TDMLocalGLSetup.h"

#include "foundation/dataset/VESKOClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLSetup, "")

namespace
{
qint32 IntOrZero(TClientDataSet &Ds, const char *Field)
{
    TField *f = Ds.FieldByName(QString::fromLatin1(Field));
    return f->IsNull() ? 0 : f->AsInteger();
}
} // namespace

TDMLocalGLSetup::TDMLocalGLSetup(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), m_misc(std::make_unique<TVESKOClientDataSet>()),
      m_byBank(std::make_unique<TVESKOClientDataSet>()), m_byTT(std::make_unique<TVESKOClientDataSet>()),
      m_minMax(std::make_unique<TVESKOClientDataSet>())
{
}

TDMLocalGLSetup::~TDMLocalGLSetup()
{
    // The nested datasets are unbound here, while the base part of the object still exists.
    for (TClientDataSet *ds : {m_misc.get(), m_byBank.get(), m_byTT.get(), m_minMax.get()})
        ds->SetDataSetField(nullptr);
}

void TDMLocalGLSetup::RunQuery()
{
    TDMBaseLocalDSProvider::RunQuery();
    TClientDataSet &main = *MainQueryDataset();
    const std::pair<TClientDataSet *, const char *> nested[] = {{m_misc.get(), "GLSetupMiscQuery"},
                                                                {m_byBank.get(), "GLSetupByBankQuery"},
                                                                {m_byTT.get(), "GLSetupByTTQuery"},
                                                                {m_minMax.get(), "GLMinMaxQuery"}};
    for (const auto &[ds, field] : nested)
        ds->SetDataSetField(static_cast<TDataSetField *>(main.FieldByName(QString::fromLatin1(field))));
}

void TDMLocalGLSetup::RefreshGLSetupCDS()
{
    RunQuery();
    TClientDataSet &misc = GLSetupMiscCDS();
    for (misc.First(); !misc.Eof(); misc.Next()) {
        const int no = IntOrZero(misc, "SetupNumber");
        // Keeps the index inside the 15-element array. A null setup number reads as 0 and is
        // skipped with the rest.
        if (no < 1 || no > TransferSetupNumber)
            continue;
        GL_Defaults[size_t(no)] = IntOrZero(misc, "GL_LinkNo");
        if (no == TransferSetupNumber)
            TransferGLName = misc.FieldByName(QStringLiteral("GLName"))->AsString();
    }
    TClientDataSet &banks = GLSetupByBankCDS();
    for (banks.First(); !banks.Eof(); banks.Next()) {
        // operator[] adds an entry for a bank not seen before, with GLBranch at -1. For a known
        // bank only the two account numbers are overwritten, so its GLBranch survives a refresh.
        TBankDefaults &bank = GL_BankDefaults[IntOrZero(banks, "BankNo")];
        bank.GLNo = IntOrZero(banks, "GLNo1");
        bank.ConvGLNo = IntOrZero(banks, "GLNo2");
    }
    TClientDataSet &ranges = GLSetupMinMaxCDS();
    // Ranges are matched by row position, not by a key: the first row fills the overall range, the
    // second the balance sheet, the third the income statement. With only two rows the income
    // statement range keeps its earlier values.
    qint32 *const targets[][2] = {{&GL_Min, &GL_Max},
                                  {&GL_BalSheet_Min, &GL_BalSheet_Max},
                                  {&GL_IncomeStmt_Min, &GL_IncomeStmt_Max}};
    int row = 0;
    for (ranges.First(); !ranges.Eof() && row < 3; ranges.Next(), ++row) {
        *targets[row][0] = ranges.Fields(0)->IsNull() ? 0 : ranges.Fields(0)->AsInteger();
        *targets[row][1] = ranges.Fields(1)->IsNull() ? 0 : ranges.Fields(1)->AsInteger();
    }
    // The loops above leave their cursors past the rows they read, so all four go back to the
    // first row.
    for (TClientDataSet *ds : {m_misc.get(), m_byBank.get(), m_byTT.get(), m_minMax.get()})
        ds->First();
}
