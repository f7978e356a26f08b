/*
 * Keeps the setting under a mutex and sends writes from a queue. Write turns a setting into a bit
 * mask of changed fields. sendNext lays just those fields over the held setting and puts the
 * result. Each reply stores what was sent and sends the next write. kSettingFields fixes which bit
 * each field takes.
 */
#include "advance/settingswriter.h"

#include "advance/advancechatroommgr_p.h"

#include "http/roomremovememberhttpmgr.h"

#include <QMutexLocker>

#include <iterator>

namespace {

// The fields a write may change, each a bit of PendingWrite::changedFields.
struct SettingField
{
    bool (*differs)(const GlobalSetting &, const GlobalSetting &);
    void (*copy)(GlobalSetting &, const GlobalSetting &);
};

template <auto Member> constexpr SettingField plainField()
{
    return {[](const GlobalSetting &a, const GlobalSetting &b) { return a.*Member != b.*Member; },
            [](GlobalSetting &to, const GlobalSetting &from) { to.*Member = from.*Member; }};
}

// A field's index is its bit, so a write that changes only url_white carries mask 4. The mask is
// an int, so keep the table below 32 entries.
const SettingField kSettingFields[] = {
    // Any value but 0 is the switch on.
    {[](const GlobalSetting &a, const GlobalSetting &b) {
         // Compares on or off only: a change from 1 to 2 sets no bit, so it is not sent.
         return (a.is_insert_black != 0) != (b.is_insert_black != 0);
     },
     [](GlobalSetting &to, const GlobalSetting &from) { to.is_insert_black = from.is_insert_black; }},
    plainField<&GlobalSetting::app_white>(),
    plainField<&GlobalSetting::url_white>(),
    plainField<&GlobalSetting::AutoAddPlanID>(),
    plainField<&GlobalSetting::publicwxid_list>(),
    plainField<&GlobalSetting::qr_white>(),
    plainField<&GlobalSetting::exempt_managers>(),
};

int changedFields(const GlobalSetting &from, const GlobalSetting &to)
{
    int fields = 0;
    for (int i = 0; i < int(std::size(kSettingFields)); ++i) {
        if (kSettingFields[i].differs(from, to))
            fields |= 1 << i;
    }
    return fields;
}

// Fields whose bit is clear keep base's values.
GlobalSetting applyFields(GlobalSetting base, const GlobalSetting &changes, int fields)
{
    for (int i = 0; i < int(std::size(kSettingFields)); ++i) {
        if (fields & (1 << i))
            kSettingFields[i].copy(base, changes);
    }
    return base;
}

} // namespace

CSettingsWriter::CSettingsWriter(CAdvanceChatRoomMgr *mgr)
    : QObject(mgr)
    , m_mgr(mgr)
{
}

GlobalSetting CSettingsWriter::Setting() const
{
    QMutexLocker lock(&m_lock);
    return m_setting;
}

void CSettingsWriter::Load()
{
    RoomRemoveMemberHttpMgr::Instance()->GetConfigInfo(
        [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipGetConfig), this](int code,
                                                                                    const GlobalSetting &setting) {
            if (!reply.Accept(code))
                return;
            setSetting(setting);
            emit SgnLoaded();
        });
}

int CSettingsWriter::Write(const GlobalSetting &setting)
{
    PendingWrite write;
    write.id = ++m_lastWriteId;
    write.setting = setting;
    // The mask is taken against the setting confirmed now. A write asked while another is queued
    // therefore does not carry back, as old values, the fields that one changes.
    write.changedFields = changedFields(Setting(), setting);
    m_writes.append(write);
    // Only a write into an empty queue starts sending. Later writes follow from the reply of the
    // one in flight.
    if (m_writes.size() == 1)
        sendNext();
    return write.id;
}

void CSettingsWriter::Clear()
{
    m_writes.clear();
    setSetting(GlobalSetting());
}

void CSettingsWriter::setSetting(const GlobalSetting &setting)
{
    QMutexLocker lock(&m_lock);
    m_setting = setting;
}

void CSettingsWriter::sendNext()
{
    if (m_writes.isEmpty())
        return;
    const PendingWrite &next = m_writes.first();
    // Only the write's own changes move; the rest is what the server confirmed last.
    const GlobalSetting sent = applyFields(Setting(), next.setting, next.changedFields);
    // id and sent are copied into the callback because the queue may change before the reply
    // comes.
    const int id = next.id;
    RoomRemoveMemberHttpMgr::Instance()->PutConfigInfo(
        sent,
        [reply = CAdvanceChatRoomMgr::CReply(m_mgr, RoomTexts::TipPutConfig), this, sent, id](int code,
                                                                                              const QString &message) {
            // A late reply touches neither the queue nor the setting.
            if (!reply.InTime())
                return;
            // After Clear, the first entry can be a newer write, and that write must stay queued.
            if (!m_writes.isEmpty() && m_writes.first().id == id)
                m_writes.removeFirst();
            if (!reply.Accept(code, message)) {
                emit SgnWriteFailed(id, message);
            } else {
                setSetting(sent);
                emit SgnWritten(id);
            }
            // Runs after a failure too, so one rejected write does not stall the writes behind it.
            sendNext();
        });
}
