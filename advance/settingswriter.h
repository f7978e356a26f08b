#pragma once

#include "model/globalsetting.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class CAdvanceChatRoomMgr;

// The global setting the server confirmed last: its loading and its writes. Writes go to the server
// one at a time, in call order. A write carries the fields that differ from the setting held
// when it was asked, applied to the setting confirmed when its turn comes, so two writes in
// flight do not undo each other. Replies go through the manager's reply path.
//
// Locks: m_lock guards the setting (read by the rooms on analysis threads). The waiting writes
// and the ids are touched on the manager's thread only.
class CSettingsWriter : public QObject
{
    Q_OBJECT
public:
    explicit CSettingsWriter(CAdvanceChatRoomMgr *mgr);

    GlobalSetting Setting() const;
    // Asks the server for the setting; SgnLoaded once it is held.
    void Load();
    // Returns the id the write's SgnWritten or SgnWriteFailed carries.
    int Write(const GlobalSetting &setting);
    // Drops the waiting writes (the one in flight is answered late) and the setting.
    void Clear();

signals:
    void SgnLoaded();
    void SgnWritten(int requestId);
    void SgnWriteFailed(int requestId, QString message);

private:
    void setSetting(const GlobalSetting &setting);
    void sendNext();

    struct PendingWrite
    {
        int id = 0;
        GlobalSetting setting;
        int changedFields = 0; // a bit for each field that differs
    };

    CAdvanceChatRoomMgr *const m_mgr;
    mutable QMutex m_lock;
    GlobalSetting m_setting; // m_lock
    QList<PendingWrite> m_writes; // manager thread only; the first is in flight
    int m_lastWriteId = 0; // manager thread only
};
