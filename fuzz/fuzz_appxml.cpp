// The XML readers of app messages and contact cards: any text, including hostile or broken
// XML, reads as something or nothing and never crashes.

#include "advance/appmsgreader.h"
#include "host/qkamsgapp.h"
#include "host/qkamsgcard.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    AppMsgReader::ReadShare(xml);
    AppMsgReader::FirstType(xml);
    QKaMsgApp::fromXml(xml);
    QKaMsgCard::fromXml(xml);
    return 0;
}
