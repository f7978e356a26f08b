#pragma once

#include <QString>
#include <QStringList>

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
// The texts of the QR codes in the picture (up to eight), empty when it holds none that can
// be read. Slower than IsBarcodeFile: only for callers that judge the contents.
QStringList BarcodeTexts(const QString &file);

} // namespace QKaUtils
