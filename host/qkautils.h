#pragma once

#include <QString>

// Small helpers of the host library (the reply decipherer CTqrJson is in tqrjson.h).
namespace QKaUtils {

// Message XML larger than this is refused unread.
constexpr int MaxMsgXmlChars = 1024 * 1024;
// Deeper nesting than this is refused.
constexpr int MaxMsgXmlDepth = 64;

// True when the text may be handed to QXmlStreamReader: within the size bound and
// without a document type declaration (so no entity can be declared, let alone expanded).
bool IsMsgXmlAcceptable(const QString &xml);

// True when the picture file holds a readable QR code. Missing, unreadable, broken or
// hostile files give false. Safe to call from any thread. (barcodedetector.cpp)
bool IsBarcodeFile(const QString &file);

} // namespace QKaUtils
