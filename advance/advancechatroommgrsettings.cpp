// Global settings writes: one request at a time, each applying only the fields it changes.
#include "advance/advancechatroommgr.h"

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
    const CReplyGuard guard(this);
    RoomRemoveMemberHttpMgr::Instance()->PutConfigInfo(sent, [guard, sent, id](int code, const QString &message) {
        CAdvanceChatRoomMgr *const self = guard.get();
        if (!self)
            return;
        if (!self->m_settingWrites.isEmpty() && self->m_settingWrites.first().id == id)
            self->m_settingWrites.removeFirst();
        if (code != 0) {
            showTip(QStringLiteral("上传配置信息失败，%1").arg(message));
            QKaBasic::LogError(QStringLiteral("errcode:%1, msg:%2").arg(code).arg(message));
            emit self->SgnSetGlobalSettingFailed(id, message);
        } else {
            self->setGlobalSetting(sent);
            emit self->SgnSetGlobalSettingSucceed(id);
            emit self->SgnUpdataplanList();
        }
        self->sendNextSettingWrite();
    });
}
