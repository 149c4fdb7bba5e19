/*
 * Packs a progress report into one text and unpacks it again, so that an in-process method can be
 * called through the text-based channel.
 */
#include "framework/server/TQueryStatusCallback.h"

TQueryStatusCallback::~TQueryStatusCallback() = default;

QString QueryStatusText::Compose(const QString &Msg, int Progress)
{
    return Msg + QLatin1Char('\t') + QString::number(Progress);
}

bool QueryStatusText::Parse(const QString &Text, QString &Msg, int &Progress)
{
    // The last TAB is the separator, so the message may hold TABs itself: "a<TAB>b<TAB>5" gives
    // "a<TAB>b" and 5.
    const qsizetype tab = Text.lastIndexOf(QLatin1Char('\t'));
    if (tab < 0)
        return false;
    bool ok = false;
    const int p = Text.mid(tab + 1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    // Written only once the number is known to be good; a false return leaves the caller's
    // variables as they were.
    Msg = Text.left(tab);
    Progress = p;
    return true;
}

std::future<bool> TMethodQueryStatusCallback::Send(const QString &Text)
{
    std::promise<bool> answer;
    QString msg;
    int progress = 0;
    bool cancel = false;
    if (m_method && QueryStatusText::Parse(Text, msg, progress))
        m_method(msg, progress, cancel);
    // Without a method, or with a text that does not parse, the answer is false: no cancel.
    answer.set_value(cancel);
    return answer.get_future();
}
