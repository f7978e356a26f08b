#pragma once

#include <QString>

#include <functional>

class QXmlStreamReader;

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

// What a visitor of WalkMsgXml tells the walk after an element opened.
enum class XmlStep { Next, Stop, Refuse };
// depth: 1 for the root element.
using XmlStartVisitor = std::function<XmlStep(QXmlStreamReader &reader, int depth)>;
using XmlEndVisitor = std::function<void(QXmlStreamReader &reader, int depth)>;

// Reads message XML element by element. Refuses what IsMsgXmlAcceptable refuses, a DTD, an
// entity reference and nesting deeper than MaxMsgXmlDepth. onStart sees each start element,
// onEnd each end element with the depth of the element that closes. An element that onStart
// reads to its end (readElementText) is closed then and gets no onEnd. Returns false when
// the XML is refused or malformed or onStart refuses it; true when it was read to its end or
// onStart stopped the walk.
bool WalkMsgXml(const QString &xml, const XmlStartVisitor &onStart, const XmlEndVisitor &onEnd = {});

} // namespace QKaUtils
