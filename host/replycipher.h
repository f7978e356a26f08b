#pragma once

#include <QByteArray>
#include <QString>

namespace QKaUtils {

// Opens the "encdata" text of a server reply: base64(12-byte nonce | ciphertext | 16-byte
// tag) sealed with AES-256-GCM under the account's 32-byte reply key.
class CReplyCipher
{
public:
    static constexpr int KeySize = 32;
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

    // The JSON text inside, or an empty text when the input is malformed, the key has the
    // wrong size or the tag does not match (nothing of a forged reply is returned).
    static QString Open(const QString &text, const QByteArray &key);
};

} // namespace QKaUtils
