#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// The one base of every failure the program raises. The message is the text
// the user sees; ClassName() is what logs and the server-method transport
// carry, so a client can raise the same class again.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    ~Exception() override;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);
    const char *what() const noexcept override;
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Declares an exception class derived from Base that keeps its own name.
#define VESKO_EXCEPTION(Name, Base)                                              \
    class Name : public Base                                                     \
    {                                                                            \
    public:                                                                      \
        using Base::Base;                                                        \
        QString ClassName() const override { return QStringLiteral(#Name); }    \
    }
