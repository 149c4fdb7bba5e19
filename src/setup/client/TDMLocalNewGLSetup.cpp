/*
 * Loads the G/L setup as one main dataset with four nested levels, each bound to a client dataset
 * of its own. RefreshGLSetupCDS reruns that query and copies the rows into plain arrays and range
 * fields. Those copies show the last refresh: later edits of the datasets, or a bare RunQuery, do
 * not change them.
 */
#include "setup/client/TDMLocalNewGLSetup.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewGLSetup)

TDMLocalNewGLSetup::TDMLocalNewGLSetup(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_byTT(std::make_unique<TClientDataSet>()),
      m_byBank(std::make_unique<TClientDataSet>()), m_misc(std::make_unique<TClientDataSet>()),
      m_minMax(std::make_unique<TClientDataSet>())
{
}

TDMLocalNewGLSetup::~TDMLocalNewGLSetup()
{
    for (auto *d : {m_byTT.get(), m_byBank.get(), m_misc.get(), m_minMax.get()})
        d->Close();
}

void TDMLocalNewGLSetup::RunQuery()
{
    for (auto *d : {m_byTT.get(), m_byBank.get(), m_misc.get(), m_minMax.get()})
        d->Close();
    TDMLocalBaseUpdateDataset::RunQuery();
    TClientDataSet &main = *MainQueryDataset();
    auto bind = [&](TClientDataSet &Target, const char *Level) {
        Target.SetDataSetField(static_cast<TDataSetField *>(main.FieldByName(QString::fromLatin1(Level))));
    };
    bind(*m_byTT, "GLSetupByTT");
    bind(*m_byBank, "GLSetupByBank");
    bind(*m_misc, "GLSetupMisc");
    bind(*m_minMax, "GLMinMax");
}

void TDMLocalNewGLSetup::RefreshGLSetupCDS()
{
    RunQuery();
    // Cleared first, so a setup number or bank that no longer has a row reads 0 instead of its
    // value from the previous load.
    GL_Defaults.fill(0);
    GL_BankDefaults.fill({});
    TransferGLName.clear();
    TClientDataSet &misc = *m_misc;
    for (misc.First(); !misc.Eof(); misc.Next()) {
        const int number = misc.FieldByName(QStringLiteral("SetupNumber"))->AsInteger();
        // Keeps the index inside the 15 slots of GL_Defaults and leaves slot 0 alone; a row
        // numbered 15 is skipped.
        if (number < 1 || number > 14)
            continue;
        GL_Defaults[size_t(number)] = misc.FieldByName(QStringLiteral("GL_LinkNo"))->AsInteger();
        if (number == 14)
            TransferGLName = misc.FieldByName(QStringLiteral("GLName"))->AsString();
    }
    misc.First();
    TClientDataSet &banks = *m_byBank;
    for (banks.First(); !banks.Eof(); banks.Next()) {
        const int bankNo = banks.FieldByName(QStringLiteral("BankNo"))->AsInteger();
        if (bankNo < 0 || bankNo > 999)
            continue;
        GL_BankDefaults[size_t(bankNo)] = {banks.FieldByName(QStringLiteral("GLNo1"))->AsInteger(),
                                           banks.FieldByName(QStringLiteral("GLNo2"))->AsInteger()};
    }
    banks.First();
    TClientDataSet &ranges = *m_minMax;
    qint32 *pairs[3][2] = {{&GL_Min, &GL_Max}, {&GL_BalSheet_Min, &GL_BalSheet_Max},
                           {&GL_IncomeStmt_Min, &GL_IncomeStmt_Max}};
    for (auto &p : pairs)
        *p[0] = *p[1] = 0;
    // Ranges are matched by row position, not by a key: row 0 fills GL_Min and GL_Max, row 1 the
    // balance sheet pair, row 2 the income statement pair. With two rows the last pair stays 0 and
    // 0; a fourth row is ignored.
    int row = 0;
    for (ranges.First(); !ranges.Eof() && row < 3; ranges.Next(), ++row) {
        *pairs[row][0] = ranges.Fields(0)->AsInteger();
        *pairs[row][1] = ranges.Fields(1)->AsInteger();
    }
    ranges.First();
}
