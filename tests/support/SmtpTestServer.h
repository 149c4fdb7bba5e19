/*
 * Plays the server side of an SMTP session for a test and takes apart the mail it received. The
 * constructor starts the thread and blocks until the server listens, so the port can be used at
 * once. From then on the thread takes one client at a time through its commands and stores mails,
 * logins and command lines in lists that a mutex shares with the test thread. A stored mail's data
 * can then be given to the MIME reader, which splits it at the boundary and decodes each part.
 */
#pragma once

// A small SMTP server on loopback for tests: EHLO, AUTH PLAIN and LOGIN,
// MAIL, RCPT, DATA, NOOP, RSET, QUIT. It records what arrives and runs on its
// own thread with blocking sockets. Also a reader for the MIME messages.

#include <QMutex>
#include <QSemaphore>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>

class TSmtpTestServer : public QThread
{
public:
    struct TMail
    {
        bool encrypted = false;
        QByteArray mailFrom;
        QList<QByteArray> rcptTo;
        QByteArray data;
    };
    struct TLogin
    {
        QByteArray mechanism;
        QByteArray user;
        bool accepted = false;
    };

    TSmtpTestServer(QByteArray user = {}, QByteArray password = {})
        : m_user(std::move(user)), m_password(std::move(password))
    {
        // The thread reads the user, password and TLS members without a lock. That works because
        // they are set before start() and not changed afterwards.
        start();
        // Blocks until run() has stored the port and released the semaphore; without this, Port()
        // could still return 0.
        m_ready.acquire();
    }
    // Also offers STARTTLS with the given certificate.
    TSmtpTestServer(QByteArray user, QByteArray password, const QSslCertificate &certificate, const QSslKey &key)
        : m_user(std::move(user)), m_password(std::move(password)), m_certificate(certificate), m_key(key), m_tls(true)
    {
        start();
        m_ready.acquire();
    }
    ~TSmtpTestServer() override
    {
        // The thread has to end before the members it uses are destroyed. A client that is
        // connected but silent can delay this, since the flag is looked at only between socket
        // waits of up to 5 seconds.
        m_stop = true;
        wait();
    }

    quint16 Port() const { return m_port; }
    // Returns a snapshot taken under the lock, so the test can go through it while the thread
    // keeps appending.
    QList<TMail> Mails() const
    {
        QMutexLocker l(&m_lock);
        return m_mails;
    }
    QList<TLogin> Logins() const
    {
        QMutexLocker l(&m_lock);
        return m_logins;
    }
    QList<QByteArray> Commands() const
    {
        QMutexLocker l(&m_lock);
        return m_commands;
    }

protected:
    class TServer : public QTcpServer
    {
    protected:
        // Each connection becomes a QSslSocket, though it starts in plain text. This lets Serve()
        // switch the same socket to TLS after STARTTLS, and its cast depends on it.
        void incomingConnection(qintptr descriptor) override
        {
            auto *s = new QSslSocket;
            s->setSocketDescriptor(descriptor);
            addPendingConnection(s);
        }
    };

    void run() override
    {
        // Created here rather than as a member, so that the server and its sockets belong to the
        // thread that does the blocking waits.
        TServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        while (!m_stop) {
            // The short wait lets the loop notice m_stop within about 50 ms when no client
            // connects.
            if (!server.waitForNewConnection(50))
                continue;
            while (QTcpSocket *s = server.nextPendingConnection()) {
                Serve(*s);
                delete s;
            }
        }
    }

private:
    // Gets one line without its line end. False means the client sent no full line before a wait
    // of 5 seconds ran out, the connection closed, or the server is stopping; callers then give up
    // the session.
    bool ReadLine(QTcpSocket &s, QByteArray &line)
    {
        while (!s.canReadLine())
            if (m_stop || !s.waitForReadyRead(5000))
                return false;
        line = s.readLine();
        // canReadLine() guarantees a final newline, so there is always one byte to cut: "QUIT\r\n"
        // loses 2, "QUIT\n" loses 1.
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        return true;
    }
    static void Reply(QTcpSocket &s, const QByteArray &text)
    {
        s.write(text + "\r\n");
        s.waitForBytesWritten(5000);
    }
    bool CheckLogin(const QByteArray &mechanism, const QByteArray &user, const QByteArray &password)
    {
        // With no user configured every login is refused, while MAIL is then accepted without one.
        // Refused attempts are recorded too.
        const bool ok = !m_user.isEmpty() && user == m_user && password == m_password;
        QMutexLocker l(&m_lock);
        m_logins.append({mechanism, user, ok});
        return ok;
    }
    void Serve(QTcpSocket &s)
    {
        Reply(s, "220 localhost ESMTP test");
        bool authed = false;
        bool encrypted = false;
        TMail mail;
        QByteArray line;
        while (ReadLine(s, line)) {
            const QByteArray upper = line.toUpper();
            {
                QMutexLocker l(&m_lock);
                // Ten characters hold just "AUTH PLAIN" or "AUTH LOGIN", so credentials sent on
                // the same line stay out of the list. Answers to a 334 prompt and the lines of a
                // mail are read further down and don't get here either.
                m_commands.append(upper.startsWith("AUTH") ? line.left(10) : line);
            }
            if (upper.startsWith("EHLO")) {
                // STARTTLS is offered only until the connection is encrypted; the EHLO a client
                // sends after the handshake gets the shorter list.
                Reply(s, m_tls && !encrypted ? "250-localhost\r\n250-STARTTLS\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME"
                                             : "250-localhost\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME");
            } else if (upper == "STARTTLS" && m_tls && !encrypted) {
                // This reply must leave in plain text before the handshake starts, which Reply()
                // ensures by waiting for the bytes to be written.
                Reply(s, "220 Ready to start TLS");
                auto &ssl = static_cast<QSslSocket &>(s);
                ssl.setLocalCertificate(m_certificate);
                ssl.setPrivateKey(m_key);
                ssl.startServerEncryption();
                if (!ssl.waitForEncrypted(5000))
                    break; // the client refused the certificate
                encrypted = true;
            } else if (upper.startsWith("HELO") || upper == "NOOP" || upper == "RSET") {
                Reply(s, "250 OK");
            } else if (upper.startsWith("AUTH PLAIN")) {
                // The credentials may follow on the command line, after the 11 characters of "AUTH
                // PLAIN ", or come as a separate line after an empty 334 prompt.
                QByteArray initial = line.mid(11).trimmed();
                if (initial.isEmpty()) {
                    Reply(s, "334 ");
                    if (!ReadLine(s, initial))
                        return;
                }
                // The decoded text is identity, user and password separated by NUL bytes:
                // "\0bob\0pw" splits into "", "bob" and "pw". value() gives an empty string for a
                // missing field, so malformed input becomes a refused login.
                const QList<QByteArray> parts = QByteArray::fromBase64(initial).split('\0');
                authed = CheckLogin("PLAIN", parts.value(1), parts.value(2));
                Reply(s, authed ? "235 2.7.0 Authentication successful" : "535 5.7.8 Authentication credentials invalid");
            } else if (upper.startsWith("AUTH LOGIN")) {
                QByteArray user = line.mid(11).trimmed(), password;
                if (user.isEmpty()) {
                    Reply(s, "334 VXNlcm5hbWU6");
                    if (!ReadLine(s, user))
                        return;
                }
                Reply(s, "334 UGFzc3dvcmQ6");
                if (!ReadLine(s, password))
                    return;
                authed = CheckLogin("LOGIN", QByteArray::fromBase64(user), QByteArray::fromBase64(password));
                Reply(s, authed ? "235 2.7.0 Authentication successful" : "535 5.7.8 Authentication credentials invalid");
            } else if (upper.startsWith("MAIL FROM:")) {
                if (!m_user.isEmpty() && !authed) {
                    Reply(s, "530 5.7.0 Authentication required");
                    continue;
                }
                // Starts afresh, so recipients of an earlier mail on this connection don't carry
                // over.
                mail = TMail();
                mail.encrypted = encrypted;
                // Angle brackets and parameters are kept: "MAIL FROM:<a@b> SIZE=5" is stored as
                // "<a@b> SIZE=5".
                mail.mailFrom = line.mid(10).trimmed();
                Reply(s, "250 OK");
            } else if (upper.startsWith("RCPT TO:")) {
                mail.rcptTo.append(line.mid(8).trimmed());
                Reply(s, "250 OK");
            } else if (upper == "DATA") {
                Reply(s, "354 End data with <CR><LF>.<CR><LF>");
                QByteArray data;
                // Undoes the client's dot-stuffing: a lone "." ends the mail, and "..x" is stored
                // as ".x". ReadLine() removed the line end, so CRLF is put back.
                while (ReadLine(s, line) && line != ".")
                    data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
                mail.data = data;
                {
                    // Stored before the reply goes out, so a client that has seen the 250 will
                    // find its mail in Mails().
                    QMutexLocker l(&m_lock);
                    m_mails.append(mail);
                }
                Reply(s, "250 OK queued");
            } else if (upper == "QUIT") {
                Reply(s, "221 Bye");
                break;
            } else {
                Reply(s, "502 Command not implemented");
            }
        }
        s.disconnectFromHost();
        // The socket may already be closed at this point, and waiting is only valid while it is
        // still closing.
        if (s.state() != QAbstractSocket::UnconnectedState)
            s.waitForDisconnected(2000);
    }

    QByteArray m_user, m_password;
    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_tls = false;
    // Guards the three lists below; mutable so that the const getters can lock it.
    mutable QMutex m_lock;
    QList<TMail> m_mails;
    QList<TLogin> m_logins;
    QList<QByteArray> m_commands;
    QSemaphore m_ready;
    std::atomic<bool> m_stop{false};
    // Needs no lock: it is written once, before m_ready is released, and the constructor returns
    // only after acquiring that.
    quint16 m_port = 0;
};

// Reads a received message: top-level headers and the parts of a
// multipart body, with base64 and quoted-printable bodies decoded.
struct TMimeMessage
{
    struct TPart
    {
        QByteArray headers;
        QByteArray body;
        QByteArray fileName;
    };
    QByteArray headers;
    QList<TPart> parts;

    // Names are compared without regard to case and the first match wins; a missing header gives
    // an empty result. Splitting at '\n' leaves a '\r' on the value, which trimmed() removes.
    static QByteArray HeaderOf(const QByteArray &headers, const QByteArray &name)
    {
        // Unfold continuation lines first.
        QByteArray unfolded = headers;
        unfolded.replace("\r\n ", " ").replace("\r\n\t", " ");
        for (const QByteArray &line : unfolded.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QByteArray Header(const QByteArray &name) const { return HeaderOf(headers, name); }

    // Finds one parameter of a header value, quoted or running up to the next semicolon. For
    // "filename" in `attachment; filename="a.txt"; size=3` it returns a.txt. The name has to match
    // in case.
    static QByteArray Param(const QByteArray &value, const QByteArray &name)
    {
        const qsizetype at = value.indexOf(name + "=");
        if (at < 0)
            return {};
        QByteArray v = value.mid(at + name.size() + 1);
        if (v.startsWith('"'))
            return v.mid(1, v.indexOf('"', 1) - 1);
        const qsizetype end = v.indexOf(';');
        return (end < 0 ? v : v.left(end)).trimmed();
    }

    // The file name of a Content-Disposition: "filename" or its RFC 2231
    // form "filename*0*=UTF-8''..; filename*1*=..", decoded to UTF-8.
    static QByteArray FileName(const QByteArray &disposition)
    {
        const QByteArray plain = Param(disposition, "filename");
        if (!plain.isEmpty())
            return plain;
        QByteArray joined;
        // Joins numbered segments until a number is missing. With `filename*0*=UTF-8''r%C3%A9;
        // filename*1=s.pdf`, segment 0 loses its charset prefix and is percent-decoded, segment 1
        // has no trailing star and is taken as it is, and segment 2 ends the loop: "rés.pdf".
        for (int n = 0;; ++n) {
            const QByteArray key = "filename*" + QByteArray::number(n);
            QByteArray v = Param(disposition, key + "*");
            const bool encoded = !v.isEmpty();
            if (!encoded)
                v = Param(disposition, key);
            if (v.isEmpty())
                break;
            if (n == 0 && encoded)
                v = v.mid(v.indexOf("''") + 2);
            joined += encoded ? QByteArray::fromPercentEncoding(v) : v;
        }
        if (joined.isEmpty()) {
            // No numbered segments: tries the unsplit encoded form, "filename*=UTF-8''..".
            const QByteArray single = Param(disposition, "filename*");
            joined = QByteArray::fromPercentEncoding(single.mid(single.indexOf("''") + 2));
        }
        return joined;
    }

    // A "=" before a line end is a soft break and vanishes with it; before two hex digits it
    // stands for one byte. "a=3Db=\r\nc" becomes "a=bc". A "=" with fewer than two characters
    // after it is copied unchanged.
    static QByteArray DecodeQp(const QByteArray &in)
    {
        QByteArray out;
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (in[i] == '=' && i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
                i += 2;
            } else if (in[i] == '=' && i + 2 < in.size()) {
                out += QByteArray::fromHex(in.mid(i + 1, 2)).left(1);
                i += 2;
            } else {
                out += in[i];
            }
        }
        return out;
    }

    static TMimeMessage Parse(const QByteArray &data)
    {
        TMimeMessage m;
        const qsizetype headEnd = data.indexOf("\r\n\r\n");
        m.headers = data.left(headEnd);
        const QByteArray body = data.mid(headEnd + 4);
        // Without a boundary the message isn't multipart: only the headers are filled and parts
        // stays empty.
        const QByteArray boundary = Param(m.Header("Content-Type"), "boundary");
        if (boundary.isEmpty())
            return m;
        const QList<QByteArray> chunks = body.split('\n');
        QByteArray current;
        bool inPart = false;
        // Turns the lines gathered since the last delimiter into a part. It does nothing at the
        // first delimiter, when no part is open yet.
        auto finish = [&] {
            if (!inPart)
                return;
            // The line break before a delimiter belongs to the delimiter, not to the part's
            // content.
            if (current.endsWith("\r\n"))
                current.chop(2);
            TPart p;
            const qsizetype end = current.indexOf("\r\n\r\n");
            p.headers = current.left(end);
            QByteArray raw = current.mid(end + 4);
            const QByteArray enc = HeaderOf(p.headers, "Content-Transfer-Encoding").toLower();
            if (enc == "base64")
                p.body = QByteArray::fromBase64(raw.replace("\r\n", ""));
            else if (enc == "quoted-printable")
                p.body = DecodeQp(raw);
            else
                p.body = raw;
            p.fileName = FileName(HeaderOf(p.headers, "Content-Disposition"));
            m.parts.append(p);
        };
        for (QByteArray line : chunks) {
            const QByteArray bare = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            if (bare == "--" + boundary || bare == "--" + boundary + "--") {
                finish();
                current.clear();
                // "--b" opens the next part and "--b--" closes the last one, for a boundary of
                // "b". Text before the first or after the closing delimiter is skipped because no
                // part is open.
                inPart = bare == "--" + boundary;
                continue;
            }
            if (inPart)
                current += line + "\n";
        }
        return m;
    }
};
