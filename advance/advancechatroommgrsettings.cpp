// Global settings writes: one request at a time, each applying only the fields it changes.
#include "advance/advancechatroommgr_p.h"

#include "http/roomremovememberhttpmgr.h"

#include "host/qkabasic.h"

#include <QMutexLocker>

namespace {

enum GlobalSettingFields {
    FieldBlack = 1,
    FieldApp = 2,
    FieldUrl = 4,
    FieldAutoAdd = 8,
    FieldPublic = 16,
    FieldQrWhite = 32,
    FieldExemptManagers = 64,
};

int changedFields(const GlobalSetting &from, const GlobalSetting &to)
{
    int fields = 0;
    if ((from.is_insert_black != 0) != (to.is_insert_black != 0))
        fields |= FieldBlack;
    if (from.app_white != to.app_white)
        fields |= FieldApp;
    if (from.url_white != to.url_white)
        fields |= FieldUrl;
    if (from.AutoAddPlanID != to.AutoAddPlanID)
        fields |= FieldAutoAdd;
    if (from.publicwxid_list != to.publicwxid_list)
        fields |= FieldPublic;
    if (from.qr_white != to.qr_white)
        fields |= FieldQrWhite;
    if (from.exempt_managers != to.exempt_managers)
        fields |= FieldExemptManagers;
    return fields;
}

GlobalSetting applyFields(GlobalSetting base, const GlobalSetting &changes, int fields)
{
    if (fields & FieldBlack)
        base.is_insert_black = changes.is_insert_black;
    if (fields & FieldApp)
        base.app_white = changes.app_white;
    if (fields & FieldUrl)
        base.url_white = changes.url_white;
    if (fields & FieldAutoAdd)
        base.AutoAddPlanID = changes.AutoAddPlanID;
    if (fields & FieldPublic)
        base.publicwxid_list = changes.publicwxid_list;
    if (fields & FieldQrWhite)
        base.qr_white = changes.qr_white;
    if (fields & FieldExemptManagers)
        base.exempt_managers = changes.exempt_managers;
    return base;
}

} // namespace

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
        if (!self->m_settingWrites.isEmpty() && self->m_settingWrites.first().id == id)
            self->m_settingWrites.removeFirst();
        if (!reply.Accept(code, message)) {
            emit self->SgnSetGlobalSettingFailed(id, message);
        } else {
            self->setGlobalSetting(sent);
            emit self->SgnSetGlobalSettingSucceed(id);
            emit self->SgnUpdataplanList();
        }
        self->sendNextSettingWrite();
    });
}
