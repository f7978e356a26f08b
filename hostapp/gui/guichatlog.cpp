/*
 * Keeps each room's transcript lines in memory and persists them to a JSON file. Platform signals
 * feed it received messages, joins, departures and new rooms; the action journal feeds it the
 * account's own sends. Every addition goes through Append, which restarts a short single-shot
 * timer so that a burst of lines is written once; the destructor flushes a write still pending.
 * Member names are remembered per room, so a departure notice can name someone the platform has
 * already dropped. The constructor only wires signals and records names, so the file's content
 * appears only after Load.
 */
#include "hostapp/gui/guichatlog.h"

#include "host/hoststorage.h"
#include "host/qkarecvmsg.h"
#include "host/sim/actionjournal.h"
#include "host/sim/simplatform.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kRooms = QStringLiteral("rooms");
const QString kId = QStringLiteral("id");
const QString kEntries = QStringLiteral("entries");
// Appends at 0, 100 and 200 ms restart the timer each time, giving a single write at about 500 ms.
constexpr int kSaveDelayMs = 300;
// A removal is journalled by the thread that asked for it, a moment after the platform
// queued the member's departure: look at the journal only after that moment.
constexpr int kDepartureSettleMs = 150;
}

CGuiChatLog::CGuiChatLog(CSimPlatform *platform, CActionJournal *journal, const QString &file, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_journal(journal)
    , m_file(file)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { Save(); });
    connect(platform, &CSimPlatform::sgnRecvMsg, this, &CGuiChatLog::onMessage);
    connect(platform, &CSimPlatform::sgnRoomMemIncrease, this, &CGuiChatLog::onIncrease);
    connect(platform, &CSimPlatform::sgnRoomMemDecrease, this, &CGuiChatLog::onDecrease);
    connect(platform, &CSimPlatform::sgnNewRoom, this, &CGuiChatLog::onNewRoom);
    // Queued, so onJournal runs in this object's thread even when the journal records from another
    // thread.
    connect(journal, &CActionJournal::entryRecorded, this, &CGuiChatLog::onJournal, Qt::QueuedConnection);
    // Seeds names for rooms that already exist, so a member leaving before any join signal still
    // gets a name.
    for (const QString &roomId : platform->roomIds())
        rememberNames(roomId);
}

CGuiChatLog::~CGuiChatLog()
{
    // Flushes a write the timer would otherwise never perform.
    if (m_saveTimer.isActive())
        Save();
}

bool CGuiChatLog::Load(QString *error)
{
    // Cleared first, so a failed read leaves the log empty rather than half-filled.
    m_entries.clear();
    QJsonDocument doc;
    if (!CHostStorage::readJson(m_file, &doc, error))
        return false;
    for (const QJsonValue &room : doc.object().value(kRooms).toArray()) {
        const QJsonObject obj = room.toObject();
        // Two room objects with the same id in the file are merged into one list, in file order.
        QList<GuiChatEntry> &list = m_entries[obj.value(kId).toString()];
        for (const QJsonValue &e : obj.value(kEntries).toArray())
            list.append(GuiChatEntry::fromJson(e.toObject()));
    }
    return true;
}

bool CGuiChatLog::Save(QString *error) const
{
    QJsonArray rooms;
    // QHash iteration order is unspecified, so rooms may appear in any order in the file.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QJsonArray entries;
        for (const GuiChatEntry &e : it.value())
            entries.append(e.toJson());
        rooms.append(QJsonObject{{kId, it.key()}, {kEntries, entries}});
    }
    return CHostStorage::writeJson(m_file, QJsonDocument(QJsonObject{{kRooms, rooms}}), error);
}

void CGuiChatLog::Append(const GuiChatEntry &entry)
{
    m_entries[entry.roomId].append(entry);
    saveSoon();
    emit SgnEntryAdded(entry.roomId);
}

void CGuiChatLog::onMessage(const QKaRecvMsg &msg)
{
    if (!msg.IsRoomMsg())
        return;
    Append(GuiChatEntry::fromMessage(msg, *m_platform));
}

void CGuiChatLog::onJournal(const QString &op)
{
    // The op does not name the room, so every room's transcript is checked for sends not yet
    // logged.
    if (op != QLatin1String("SendRoomMsg"))
        return;
    const QString self = m_platform->loginUserId();
    for (const QString &roomId : m_platform->roomIds()) {
        const QList<CSimPlatform::SentMessage> sent = m_platform->transcript(roomId);
        // Starts at 0 for an unseen room. For example, with seen at 2 and 4 sent messages, entries
        // 2 and 3 are appended and seen ends at 4.
        int &seen = m_sentSeen[roomId];
        for (; seen < sent.size(); ++seen) {
            GuiChatEntry e;
            e.roomId = roomId;
            e.senderId = self;
            e.senderName = m_platform->nickName(self, roomId);
            e.text = sent.at(seen).text;
            e.time = sent.at(seen).timestamp;
            e.own = true;
            Append(e);
        }
    }
}

void CGuiChatLog::onIncrease(const QString &roomId, const QSet<QString> &ids)
{
    const QKaChatRoomInfo room = m_platform->roomInfo(roomId);
    for (const QString &id : ids) {
        const QKaRoomMemInfo member = room.Member(id);
        // The plug-in may have removed the newcomer before this runs: the contact keeps the name.
        const QString name = member.IsNull() ? m_platform->nickName(id, roomId) : member.ShownName();
        const QString inviter = member.InviterId().isEmpty() ? QString() : m_platform->nickName(member.InviterId(), roomId);
        Append(GuiChatEntry::notice(roomId,
                                    inviter.isEmpty() ? QStringLiteral("“%1”加入了群聊").arg(name)
                                                      : QStringLiteral("“%1”邀请“%2”加入了群聊").arg(inviter, name),
                                    QDateTime::currentMSecsSinceEpoch()));
    }
    rememberNames(roomId);
    emit SgnRoomsChanged(roomId);
}

void CGuiChatLog::onDecrease(const QString &roomId, const QSet<QString> &ids)
{
    emit SgnRoomsChanged(roomId);
    // Names are copied now, before the timer runs, while departed members are still in the
    // remembered table.
    const QHash<QString, QString> names = m_names.value(roomId);
    // A QSet has no fixed order; sorting keeps the notices of one removal in a stable order.
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    QTimer::singleShot(kDepartureSettleMs, this, [this, roomId, sorted, names] {
        for (const QString &id : sorted) {
            // The name falls back from the remembered name, to the platform nickname, to the bare
            // id.
            QString name = names.value(id);
            if (name.isEmpty())
                name = m_platform->nickName(id, roomId);
            if (name.isEmpty())
                name = id;
            Append(GuiChatEntry::notice(roomId,
                                        removedByAccount(roomId, id) ? QStringLiteral("你将“%1”移出了群聊").arg(name)
                                                                     : QStringLiteral("“%1”退出了群聊").arg(name),
                                        QDateTime::currentMSecsSinceEpoch()));
        }
        rememberNames(roomId);
    });
}

void CGuiChatLog::onNewRoom(const QString &roomId)
{
    rememberNames(roomId);
    Append(GuiChatEntry::notice(roomId, QStringLiteral("你已加入群聊“%1”").arg(m_platform->nickName(roomId, QString())),
                                QDateTime::currentMSecsSinceEpoch()));
    emit SgnRoomsChanged(roomId);
}

void CGuiChatLog::rememberNames(const QString &roomId)
{
    QHash<QString, QString> &names = m_names[roomId];
    // Entries are only inserted or overwritten, never removed, so departed members keep their last
    // name. An empty shown name is stored as the wxid.
    for (const QKaRoomMemInfo &member : m_platform->roomInfo(roomId).MemberList())
        names.insert(member.WxId(), member.ShownName().isEmpty() ? member.WxId() : member.ShownName());
}

bool CGuiChatLog::removedByAccount(const QString &roomId, const QString &memberId) const
{
    const QList<QJsonObject> entries = m_journal->entries();
    // Scans newest first and returns on the first entry of any of the three removal ops that names
    // this room and member.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString op = it->value(QStringLiteral("op")).toString();
        if (op == QLatin1String("DelRoomMember") && it->value(QStringLiteral("room")).toString() == roomId
            && it->value(QStringLiteral("member")).toString() == memberId)
            return true;
        if (op == QLatin1String("DelRoomMemberList") && it->value(QStringLiteral("room")).toString() == roomId
            && it->value(QStringLiteral("members")).toArray().contains(memberId))
            return true;
        if (op == QLatin1String("DelAllRoomMember") && it->value(QStringLiteral("member")).toString() == memberId
            && it->value(QStringLiteral("rooms")).toArray().contains(roomId))
            return true;
    }
    return false;
}

void CGuiChatLog::saveSoon()
{
    // Restarting a running single-shot timer pushes the write back by the full delay.
    m_saveTimer.start();
}
