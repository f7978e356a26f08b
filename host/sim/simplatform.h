#pragma once

#include "host/sim/simimagestore.h"
#include "host/sim/simliststore.h"

#include "host/hostplatform.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <utility>

class CActionJournal;
class CSimWorld;

// The simulated chat platform behind the host facade: the logged-in account, its friends
// and rooms, black and white lists, pictures, what the account sent and the journal of the
// facade's calls. Queries and effects are safe from any thread. Signals are always emitted
// on the platform's thread: inputs driven on that thread emit at once, anything else (and
// every effect of the account's own calls) is queued to it, as a real host reports platform
// events later.
class CSimPlatform : public IHostPlatform
{
    Q_OBJECT
public:
    struct SentMessage
    {
        QString text;      // as the room sees it, mentions filled in
        QStringList atList;
        qint64 timestamp = 0;
    };

    explicit CSimPlatform(QObject *parent = nullptr);

    // World: replaces everything with the scenario's state and logs its account in.
    bool loadWorld(const QJsonObject &scenario, QString *error = nullptr);
    void loadWorld(const CSimWorld &world);
    // Opens the account's persisted lists, settings and folders; friends and rooms start empty.
    void login(const QKaUserInfo &account);
    // Forgets the account's state (files stay).
    void logout();

    // Queries
    bool isLoggedIn() const override;
    QString loginUserId() const override;
    QKaUserInfo account() const;
    QString accountDir() const override;
    bool isFriend(const QString &wxid) const override;
    QStringList friendIds() const;
    // Anyone the platform has seen (account, friends, room members); null when unknown.
    QKaUserInfo contact(const QString &wxid) const override;
    // Everyone the platform has seen, by id; removed members stay known as they were last seen.
    QList<QKaUserInfo> contacts() const;
    // With a room: the member's display name there, else nickname (falling back to the
    // contact's nickname when they are no longer in it). Without: the room's or contact's name.
    QString nickName(const QString &id, const QString &roomId) const override;
    QStringList roomIds() const;
    QKaChatRoomInfo roomInfo(const QString &roomId) const override;
    // The member's head picture as its room record names it ("head": a local file or a file://
    // URL); empty when no room record names one.
    QString headImage(const QString &wxid) const override;
    bool isRoomOwner(const QString &wxid, const QString &roomId) const override;
    bool isRoomManager(const QString &wxid, const QString &roomId) const override;
    // May the account remove that member from that room right now?
    bool canRemove(const QString &roomId, const QString &memberId) const;
    // The account's rooms holding wxid; with managedOnly only those the account owns or manages.
    QStringList roomsOf(const QString &wxid, bool managedOnly) const override;
    QStringList ownedRoomIds() const override;
    QList<SentMessage> transcript(const QString &roomId) const;

    CSimListStore &lists() { return m_lists; }
    const CSimListStore &lists() const { return m_lists; }
    CSimImageStore &images() { return m_images; }
    const CSimImageStore &images() const { return m_images; }
    CActionJournal *journal() const { return m_journal; }

    // The facade's view of the lists, settings and pictures.
    bool isListed(List list, const QString &wxid) const override;
    QStringList listed(List list) const override;
    void addToList(List list, const QStringList &wxids) override;
    void removeFromList(List list, const QStringList &wxids) override;
    bool containsSetting(const QString &key) const override;
    QVariant setting(const QString &key, const QVariant &defaultValue) const override;
    void setSetting(const QString &key, const QVariant &value) override;
    QString savedImage(const QString &key) const override;
    QString imageFileName(const QString &key) const override;

    // Effects of the account's calls (the facade journals them).
    bool removeMember(const QString &roomId, const QString &memberId) override;
    // Returns the removed ids; *allRemoved tells whether every id was removed.
    QStringList removeMembers(const QString &roomId, const QStringList &memberIds, bool *allRemoved = nullptr) override;
    // Removes the member from every room where the account may; returns those rooms.
    QStringList removeEverywhere(const QString &memberId) override;
    bool sendRoomMsg(const QString &roomId, const QString &text, const QStringList &atList) override;
    // Appends to the journal.
    void record(const QString &op, const Args &args) override;

    // Inputs (what other people and the platform do). A negative time stamp means "now".
    // Room events need an existing room and a sender who is a member (or the account).
    bool receiveText(const QString &roomId, const QString &from, const QString &text,
                     const QStringList &atList = QStringList(), qint64 timestamp = -1, QString *error = nullptr);
    bool receiveRaw(const QString &roomId, const QString &from, int type, const QString &content,
                    qint64 timestamp = -1, QString *error = nullptr);
    // A picture message; the file is saved at once (savedAfterMs <= 0) or after that delay,
    // when sgnNewImageSaved follows. Returns the picture key, empty on error.
    QString receiveImage(const QString &roomId, const QString &from, const QString &file, int savedAfterMs = 0,
                         qint64 timestamp = -1, QString *error = nullptr);
    // Pictures whose save is still to come: work a player waits for before it calls the
    // platform quiet.
    int scheduledImageSaves() const { return m_scheduledSaves.load(); }
    bool receivePrivate(const QString &from, const QString &text, qint64 timestamp = -1, QString *error = nullptr);
    bool receiveSystem(const QString &roomId, const QString &text, qint64 timestamp = -1, QString *error = nullptr);
    bool join(const QString &roomId, const QList<QKaRoomMemInfo> &members, QString *error = nullptr);
    bool leave(const QString &roomId, const QStringList &memberIds, QString *error = nullptr);
    bool memberInfo(const QString &roomId, const QStringList &memberIds, QString *error = nullptr);
    // A null name leaves that name unchanged.
    bool rename(const QString &roomId, const QString &memberId, const QString &nickName,
                const QString &displayName, QString *error = nullptr);
    bool addRoom(const QKaChatRoomInfo &room, QString *error = nullptr);

    // Fills each mention placeholder of text with "@" + room name + U+2005.
    QString fillMentions(const QString &roomId, const QString &text, const QStringList &atList) const;

private:
    template <typename F> void deliver(F &&emitter, bool queued);
    bool checkRoomSender(const QString &roomId, const QString &from, QString *error) const;
    bool emitMessage(const QKaRecvMsg &msg);
    void rememberContactLocked(const QKaRoomMemInfo &member);
    bool canRemoveLocked(const QString &roomId, const QString &memberId) const;
    bool mayRemoveInLocked(const QString &roomId) const;
    static qint64 stampOrNow(qint64 timestamp);

    mutable QReadWriteLock m_lock;
    bool m_loggedIn = false;
    QKaUserInfo m_account;
    QString m_accountDir;
    QStringList m_friendIds;
    QHash<QString, QKaUserInfo> m_contacts;
    QStringList m_roomOrder;
    QHash<QString, QKaChatRoomInfo> m_rooms;
    QHash<QString, QList<SentMessage>> m_transcripts;

    CSimListStore m_lists;
    CSimImageStore m_images;
    std::atomic<int> m_scheduledSaves{0};
    CActionJournal *m_journal;
};

template <typename F> void CSimPlatform::deliver(F &&emitter, bool queued)
{
    if (!queued && QThread::currentThread() == thread())
        emitter();
    else
        QMetaObject::invokeMethod(this, std::forward<F>(emitter), Qt::QueuedConnection);
}
