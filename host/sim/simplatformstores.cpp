// The facade's view of the platform's lists, settings, pictures and journal.
#include "host/sim/simplatform.h"

#include "host/sim/actionjournal.h"

namespace {
// Any list other than Black maps to the store's White list.
CSimListStore::List storeList(IHostPlatform::List list)
{
    return list == IHostPlatform::Black ? CSimListStore::Black : CSimListStore::White;
}
} // namespace

bool CSimPlatform::isListed(List list, const QString &wxid) const
{
    return m_lists.contains(storeList(list), wxid);
}

QStringList CSimPlatform::listed(List list) const
{
    return m_lists.ids(storeList(list));
}

void CSimPlatform::addToList(List list, const QStringList &wxids)
{
    m_lists.add(storeList(list), wxids);
}

void CSimPlatform::removeFromList(List list, const QStringList &wxids)
{
    m_lists.remove(storeList(list), wxids);
}

// Settings are kept by the same list store as the black and white lists, keyed by setting name.
bool CSimPlatform::containsSetting(const QString &key) const
{
    return m_lists.containsValue(key);
}

QVariant CSimPlatform::setting(const QString &key, const QVariant &defaultValue) const
{
    return m_lists.value(key, defaultValue);
}

void CSimPlatform::setSetting(const QString &key, const QVariant &value)
{
    m_lists.setValue(key, value);
}

QString CSimPlatform::savedImage(const QString &key) const
{
    return m_images.localFile(key);
}

QString CSimPlatform::imageFileName(const QString &key) const
{
    return m_images.fileNameFor(key);
}

// m_journal is dereferenced without a check, so a journal must exist before any call is recorded.
void CSimPlatform::record(const QString &op, const Args &args)
{
    m_journal->record(op, args);
}
