// Global settings writes: one request at a time, each applying only the fields it changes.
#include "advance/advancechatroommgr_p.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"

#include <QMutexLocker>

#include <iterator>

namespace {

// The fields a write may change, each a bit of SettingWrite::changedFields.
struct SettingField
{
    // differs compares one field of two settings, and copy moves that field from the second to the
    // first. Entry i owns bit 1 << i.
    bool (*differs)(const GlobalSetting &, const GlobalSetting &);
    void (*copy)(GlobalSetting &, const GlobalSetting &);
};

// Builds an entry from a pointer to member: the field is compared with != and copied by
// assignment.
template <auto Member>
constexpr SettingField plainField()
{
    return {[](const GlobalSetting &a, const GlobalSetting &b) { return a.*Member != b.*Member; },
            [](GlobalSetting &to, const GlobalSetting &from) { to.*Member = from.*Member; }};
}

// The order of this table fixes the bits: is_insert_black is bit 0, app_white bit 1 and
// exempt_managers bit 6.
const SettingField kSettingFields[] = {
    // Any value but 0 is the switch on.
    {[](const GlobalSetting &a, const GlobalSetting &b) {
         // For example, values 1 and 2 count as equal here, so changing 1 to 2 sets no bit.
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

// For example, settings that differ only in url_white (index 2) and qr_white (index 5) give 4 | 32
// = 36.
int changedFields(const GlobalSetting &from, const GlobalSetting &to)
{
    int fields = 0;
    for (int i = 0; i < int(std::size(kSettingFields)); ++i) {
        if (kSettingFields[i].differs(from, to))
            fields |= 1 << i;
    }
    return fields;
}

// base is taken by copy, and only the fields whose bits are set are overwritten from changes.
GlobalSetting applyFields(GlobalSetting base, const GlobalSetting &changes, int fields)
{
    for (int i = 0; i < int(std::size(kSettingFields)); ++i) {
        if (fields & (1 << i))
            kSettingFields[i].copy(base, changes);
    }
    return base;
}

} // namespace

// Changes are measured against the setting current at queue time. Ids rise by one per call. The
// request is sent at once only when the queue was empty; otherwise it is sent when the writes
// before it finish.
int CAdvanceChatRoomMgr::SetGlobalSettingMsg(const GlobalSetting &setting)
{
    SettingWrite write;
    write.id = ++m_lastSettingWriteId;
    write.setting = setting;
    write.changedFields = changedFields(GetGlobalSetting(), setting);
    m_settingWrites.append(write);
    if (m_settingWrites.size() == 1)
        sendNextSettingWrite();
    return write.id;
}

void CAdvanceChatRoomMgr::sendNextSettingWrite()
{
    if (m_settingWrites.isEmpty())
        return;
    SettingWrite &next = m_settingWrites.first();
    // Only the write's own changes move; the rest is what the server confirmed last.
    const GlobalSetting sent = applyFields(GetGlobalSetting(), next.setting, next.changedFields);
    const int id = next.id;
    RoomRemoveMemberHttpMgr::Instance()->PutConfigInfo(
        sent, [reply = CReply(this, RoomTexts::TipPutConfig), sent, id](int code, const QString &message) {
        CAdvanceChatRoomMgr *const self = reply.InTime();
        if (!self)
            return;
        // The head is removed only if it is still this write, so a reply never drops a different
        // write.
        if (!self->m_settingWrites.isEmpty() && self->m_settingWrites.first().id == id)
            self->m_settingWrites.removeFirst();
        if (!reply.Accept(code, message)) {
            emit self->SgnSetGlobalSettingFailed(id, message);
        } else {
            // Exactly what was sent is stored, so it becomes the base that the next queued write
            // applies its fields to.
            self->setGlobalSetting(sent);
            emit self->SgnSetGlobalSettingSucceed(id);
            emit self->SgnUpdataplanList();
        }
        // This runs after success or failure alike, so a failed write does not hold back the
        // writes queued after it.
        self->sendNextSettingWrite();
    });
}
