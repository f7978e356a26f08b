#pragma once

#include <QByteArray>
#include <QString>

// Cryptographic helpers of the server: reply sealing (AES-256-GCM), token hashing, random bytes.
class CServerCrypto
{
public:
    static constexpr int KeySize = 32;
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

    // Random bytes from OpenSSL's generator; empty when the generator fails.
    static QByteArray RandomBytes(int count);
    // Lowercase hex SHA-256 of the data.
    static QString Sha256Hex(const QByteArray &data);
    // base64(nonce | ciphertext | tag) of the plain text; empty on failure or a key of the wrong size.
    static QByteArray Seal(const QByteArray &key, const QByteArray &plain);
    // Reverses Seal; false when the text is malformed, the key is wrong or the tag does not match.
    static bool Open(const QByteArray &key, const QByteArray &sealedBase64, QByteArray *plain);
};
