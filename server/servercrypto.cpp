/*
 * Wraps OpenSSL for random bytes, SHA-256 hex digests, and AES-256-GCM sealing. Each Seal uses a
 * fresh random 12-byte nonce and returns base64 of nonce, ciphertext and tag; Open splits that
 * same layout back apart. A unique_ptr with its own deleter frees the cipher context on every
 * early return.
 */
#include "server/servercrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

unsigned char *Bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *Bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

QByteArray CServerCrypto::RandomBytes(int count)
{
    QByteArray out(count, '\0');
    // A count of zero or less and a generator failure both give an empty result.
    if (count <= 0 || RAND_bytes(Bytes(out), count) != 1)
        return {};
    return out;
}

QString CServerCrypto::Sha256Hex(const QByteArray &data)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, '\0');
    // A 32-byte digest turns into 64 lowercase hex characters.
    SHA256(Bytes(data), static_cast<size_t>(data.size()), Bytes(digest));
    return QString::fromLatin1(digest.toHex());
}

QByteArray CServerCrypto::Seal(const QByteArray &key, const QByteArray &plain)
{
    if (key.size() != KeySize)
        return {};
    // Because the nonce is fresh on every call, sealing the same text twice gives different
    // output.
    const QByteArray nonce = RandomBytes(NonceSize);
    if (nonce.isEmpty())
        return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return {};
    // GCM does not pad, so the ciphertext is exactly as long as the plain text; the extra room is
    // cut off by the resize below.
    QByteArray cipher(plain.size() + TagSize, '\0');
    int len = 0;
    int total = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) != 1)
        return {};
    // An empty text skips the update step, and Final still produces the tag; 12 + 0 + 16 = 28
    // bytes, which is 40 base64 characters.
    if (!plain.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), Bytes(cipher), &len, Bytes(plain), plain.size()) != 1)
        return {};
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), Bytes(cipher) + total, &len) != 1)
        return {};
    total += len;
    QByteArray tag(TagSize, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1)
        return {};
    cipher.resize(total);
    return (nonce + cipher + tag).toBase64();
}

bool CServerCrypto::Open(const QByteArray &key, const QByteArray &sealedBase64, QByteArray *plain)
{
    if (key.size() != KeySize || !plain)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(sealedBase64, QByteArray::AbortOnBase64DecodingErrors);
    // Fewer than 28 decoded bytes cannot hold both the nonce and the tag.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        return false;
    const QByteArray &raw = decoded.decoded;
    const QByteArray nonce = raw.left(NonceSize);
    const QByteArray cipher = raw.mid(NonceSize, raw.size() - NonceSize - TagSize);
    QByteArray tag = raw.right(TagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    QByteArray out(cipher.size() + TagSize, '\0');
    int len = 0;
    int total = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) != 1)
        return false;
    if (!cipher.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), Bytes(out), &len, Bytes(cipher), cipher.size()) != 1)
        return false;
    total = len;
    // The expected tag has to be set before DecryptFinal, which checks it. On a mismatch Final
    // fails and *plain is left untouched.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1)
        return false;
    if (EVP_DecryptFinal_ex(ctx.get(), Bytes(out) + total, &len) != 1)
        return false;
    total += len;
    out.resize(total);
    *plain = out;
    return true;
}
