/*
 * Keeps the message also as UTF-8 bytes, so the pointer from what() lasts until SetMessage or
 * destruction.
 */
#include "platform/Exception.h"

Exception::Exception(const QString &message)
    : m_message(message), m_utf8(message.toUtf8())
{
}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

const char *Exception::what() const noexcept
{
    return m_utf8.constData();
}
