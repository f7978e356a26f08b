#pragma once

#include <QString>

// Small helpers of the host library. (Picture QR detection and the reply decipherer
// join this namespace with the features that need them.)
namespace QKaUtils {

// Message XML larger than this is refused unread.
constexpr int MaxMsgXmlChars = 1024 * 1024;
// Deeper nesting than this is refused.
constexpr int MaxMsgXmlDepth = 64;

// True when the text may be handed to QXmlStreamReader: within the size bound and
// without a document type declaration (so no entity can be declared, let alone expanded).
bool IsMsgXmlAcceptable(const QString &xml);

} // namespace QKaUtils
