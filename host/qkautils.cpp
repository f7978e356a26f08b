#include "host/qkautils.h"

bool QKaUtils::IsMsgXmlAcceptable(const QString &xml)
{
    if (xml.size() > MaxMsgXmlChars)
        return false;
    return !xml.contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive)
        && !xml.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive);
}
