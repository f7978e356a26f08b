// A server reply as the plug-in's tasks read it: the body of a finished reply through the host's
// ParseReply and the envelope rules of the tasks. The first byte chooses the body: as given, or
// the rest sealed with the account's key inside {"encdata": ...}, so that the deciphered text
// itself is fuzzed too. Whatever the body, a reading ends in a code and never crashes.

#include "fuzz/fuzzinput.h"
#include "host/ihttptask.h"
#include "http/envelopereply.h"
#include "server/servercrypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <cstdint>
#include <cstring>

namespace {

// A finished reply whose body is in memory.
class CBufferReply : public QNetworkReply
{
public:
    explicit CBufferReply(const QByteArray &body)
        : m_body(body)
    {
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return m_body.size() - m_pos + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_body.size() - m_pos);
        if (n <= 0)
            return -1;
        std::memcpy(data, m_body.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_pos = 0;
};

// A task that holds the reply key the way a sent task does.
class CFuzzTask : public IHttpTask
{
public:
    explicit CFuzzTask(const QByteArray &key) { m_key = key; }
    QString UrlPath() const override { return QStringLiteral("/fuzz"); }
    QNetworkReply *SendRequest(QNetworkAccessManager *) override { return nullptr; }
    void HandleReply(QNetworkReply *) override {}
};

const QByteArray &Key()
{
    static const QByteArray key(CServerCrypto::KeySize, '\x5a');
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::EnsureApp("fuzz_envelope");
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    QByteArray body = rest;
    if (data[0] & 1) {
        const QByteArray sealed = CServerCrypto::Seal(Key(), rest);
        body = QJsonDocument(QJsonObject{{QStringLiteral("encdata"), QString::fromLatin1(sealed)}})
                   .toJson(QJsonDocument::Compact);
    }
    CFuzzTask task(Key());
    {
        CBufferReply reply(body);
        const CEnvelopeReply parsed = CEnvelopeReply::Parse(task, &reply, QStringLiteral("fuzz "));
        if (parsed.code == 0 && parsed.data.isEmpty() && !(data[0] & 1))
            __builtin_trap(); // success with no payload from an unsealed body cannot happen
    }
    {
        CBufferReply reply(body);
        CEnvelopeReply::Unwrap(task, &reply, QStringLiteral("transport"), QStringLiteral("empty"));
    }
    return 0;
}
