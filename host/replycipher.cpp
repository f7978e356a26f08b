/*
 * Deciphers a server reply in one pass: it checks the key size and text length, decodes strict
 * base64, then splits the bytes into nonce, ciphertext and tag. It runs AES-256-GCM and checks the
 * tag at the end, so plain text is returned only once the whole reply is authenticated.
 */
#include "host/replycipher.h"

#include <openssl/evp.h>

#include <memory>

namespace QKaUtils {

namespace {

// Lets unique_ptr free the OpenSSL context on every return path below.
struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Replies are small; anything larger is refused before deciphering.
constexpr int kMaxSealedChars = 64 * 1024 * 1024;

} // namespace

QString CReplyCipher::Open(const QString &text, const QByteArray &key)
{
    // The length check runs on the text before toLatin1 makes a copy of it.
    if (key.size() != KeySize || text.isEmpty() || text.size() > kMaxSealedChars)
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    const QByteArray &sealed = *decoded;
    if (sealed.size() < NonceSize + TagSize)
        return QString();

    const int cipherLen = sealed.size() - NonceSize - TagSize;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const auto *cipher = nonce + NonceSize;
    QByteArray tag = sealed.right(TagSize);

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return QString();
    // The first init only picks the cipher, so the nonce length can be set to 12 before the key
    // and nonce are given in the second init.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              nonce) != 1)
        return QString();

    // GCM output is as long as its input, so this buffer has room to spare. Example: a 28-byte
    // sealed value holds only nonce and tag, so cipherLen is 0, the update is skipped, and a
    // matching tag yields an empty text.
    QByteArray plain(cipherLen + 16, Qt::Uninitialized);
    int outLen = 0;
    if (cipherLen > 0
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &outLen, cipher, cipherLen)
            != 1)
        return QString();
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1)
        return QString();
    int finalLen = 0;
    // Final checks the tag set just above. On a mismatch it returns empty here, and whatever the
    // update already wrote into plain is dropped with it.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + outLen, &finalLen) != 1)
        return QString();
    plain.truncate(outLen + finalLen);
    return QString::fromUtf8(plain);
}

} // namespace QKaUtils
