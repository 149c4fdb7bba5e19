/*
 * Seeds a test database through two callbacks, so the same rows can be written whichever fixture
 * owns the connection. The helpers insert with fixed agency number 1 and bound parameters, and
 * they leave key clashes to the database. The rows are meant to fit together: AddPayment picks the
 * pay method that makes its pay type match a row from AddBankRecCodes, and its Bank number is the
 * one given to AddBank.
 */
#pragma once

#include <QDateTime>
#include <QVariantMap>
#include <QtTest>

#include <functional>

// Rows the newer setup modules read, written straight into a test database
// of agency 1: bank payments with their reconciliation codes, branches and
// their users, G/L accounts and setup rows, groups with members.
namespace NewSetupData
{
// A test database seen from beside the program, whatever fixture made it.
struct TDb
{
    // Both callbacks must be set before use, as calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(const QString &, const QVariantMap &)> ExecFn;
    std::function<QVariant(const QString &, const QVariantMap &)> ValueFn;
    void Exec(const QString &Sql, const QVariantMap &Params = {}) const { ExecFn(Sql, Params); }
    QVariant Value(const QString &Sql, const QVariantMap &Params = {}) const { return ValueFn(Sql, Params); }
};

// Midnight local time in 2026: Day(3, 15) is 15 March. An impossible date gives an invalid value,
// which AddPayment stores as null when passed as Cleared.
inline QDateTime Day(int Month, int Day)
{
    return QDateTime(QDate(2026, Month, Day), QTime(0, 0));
}

inline void Clear(const TDb &Db, const QStringList &Tables)
{
    // Tables are emptied whole, for every agency, in the order given, so list referring tables
    // before those they refer to.
    for (const QString &t : Tables)
        Db.Exec(QStringLiteral("delete from ") + t);
}

// Codes: pay type 1 / method 2 a deposit (1), 2 / 2 a withdrawal (3),
// 4 / 4 code 8 (neither).
inline void AddBankRecCodes(const TDb &Db)
{
    // The rows have fixed numbers 1 to 3, so old ones go first and the call can be repeated.
    Clear(Db, {QStringLiteral("BankRecReportCode")});
    const QList<QVariantList> codes = {{1, 1, 2, 1, QStringLiteral("DEP")},
                                       {2, 2, 2, 3, QStringLiteral("CHK")},
                                       {3, 4, 4, 8, QStringLiteral("ADJ")}};
    for (const QVariantList &c : codes)
        Db.Exec(QStringLiteral("insert into BankRecReportCode (BankRecReportCodeNo, PayType_LinkNo, PayMethod_LinkNo, "
                                   "CodeNo, PaymentCode) values (:N, :T, :M, :C, :P)"),
                 {{"N", c[0]}, {"T", c[1]}, {"M", c[2]}, {"C", c[3]}, {"P", c[4]}});
}

// PayType 1 deposit, 2 withdrawal, 4 code 8.
inline void AddPayment(const TDb &Db, qint64 No, int Bank, int PayType, qint64 Amount,
                       const QDateTime &Date, const QDateTime &Cleared, int Branch = 0)
{
    // Keeps type and method a pair that has a code: type 2 gets method 2, which is code 3, CHK.
    const int method = PayType == 4 ? 4 : 2;
    // An invalid Cleared becomes null, an uncleared payment. CheckNo is No cut to int, so No
    // should fit in 32 bits.
    Db.Exec(QStringLiteral("insert into PAYMENT (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                               "PayMethod_LinkNo, Amount, PaymentDate, DateCleared, CheckNo, Branch_LinkNo) values "
                               "(:N, 1, :B, :T, :M, :A, :D, :C, :K, :BR)"),
             {{"N", No}, {"B", Bank}, {"T", PayType}, {"M", method}, {"A", Amount}, {"D", Date},
              {"C", Cleared.isValid() ? QVariant(Cleared) : QVariant()}, {"K", int(No)}, {"BR", Branch}});
}

inline void AddBank(const TDb &Db, int BankNo, qint64 Balance)
{
    Db.Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Name, Remarks, Balance, IsActive) values "
                               "(:B, 1, :N, :N, :BAL, 'Y')"),
             {{"B", BankNo}, {"N", QStringLiteral("Bank %1").arg(BankNo)}, {"BAL", Balance}});
}

inline void AddGL(const TDb &Db, int GLNo, const QString &Name, const QString &Type,
                  const QString &Active)
{
    Db.Exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values "
                               "(:G, 1, :N, :T, :Y, 0)"),
             {{"G", GLNo}, {"N", Name}, {"T", Type}, {"Y", Active}});
}

inline void AddGLSetup(const TDb &Db, int Type, int Number, const QVariant &GLNo,
                       const QString &Name = QString())
{
    // An empty Name is written as null, and GLNo is a QVariant so that a null account can be
    // passed too.
    Db.Exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, SetupName) "
                               "values (:T, :N, 1, :G, :S)"),
             {{"T", Type}, {"N", Number}, {"G", GLNo}, {"S", Name.isEmpty() ? QVariant() : QVariant(Name)}});
}
} // namespace NewSetupData
