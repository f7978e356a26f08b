#pragma once

#include <QString>
#include <QStringList>

// Small helpers of the host library: message XML (the reply cipher is in replycipher.h, the
// QR check in barcodedetector.h).
namespace QKaUtils {

// Message XML larger than this is refused unread.
constexpr int MaxMsgXmlChars = 1024 * 1024;
// Deeper nesting than this is refused.
constexpr int MaxMsgXmlDepth = 64;

// True when the text may be handed to QXmlStreamReader: within the size bound and
// without a document type declaration (so no entity can be declared, let alone expanded).
bool IsMsgXmlAcceptable(const QString &xml);

} // namespace QKaUtils
