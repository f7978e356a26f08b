#pragma once

#include "host/widgets/tdialog.h"

#include <QHash>
#include <QSet>
#include <QString>

class QTreeWidgetItem;

namespace Ui {
class CDlgInviteRelation;
}

// The invitation tree around one violating member of a room: who invited them (the source
// inviter) and everyone they invited, recursively. The operator ticks members and removes
// them together (relation punishment), optionally blacklisting them, after a question that
// names them. Ticks are the operator's: a partly ticked box only shows that something below
// is ticked.
class CDlgInviteRelation : public CTDialog
{
    Q_OBJECT
public:
    // Hidden data of each tree item (column 0).
    enum ItemRole {
        WxIdRole = Qt::UserRole + 1,
        NameRole,
        InRoomRole,   // the member is still in the room
        TickableRole, // in the room and not the account, the owner or white-listed
        TickedRole,   // the operator's tick
        ItemTextRole, // "name：微信号：id"
    };

    CDlgInviteRelation(QWidget *parent, const QString &wxid, const QString &roomId, const QString &inviteWxid,
                       const QString &inviteNickName, const QString &inviteHeadUrl, const QString &planId);
    ~CDlgInviteRelation() override;

    // The ticked members (id -> name) that a kick would send.
    QHash<QString, QString> TickedMembers() const;
    QTreeWidgetItem *ItemOf(const QString &wxid) const;

private slots:
    void OnKickClicked();
    void OnKickAndBlackClicked();
    void checktreeItem(QTreeWidgetItem *item, int column);
    void treeItemChanged(QTreeWidgetItem *item);
    void updateParentItem(QTreeWidgetItem *item);

private:
    QString GetNickName(const QString &WxId) const;
    void buildTree();
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const QString &wxid, const QString &name, const QString &tag,
                             bool sourceInviter);
    void addInvitees(QTreeWidgetItem *parent, const QString &inviterId, const QHash<QString, QStringList> &invitees,
                     QSet<QString> *placed);
    void setTicked(QTreeWidgetItem *item, bool ticked);
    // Gives every item below `item` the tick (those that may be ticked).
    void passTick(QTreeWidgetItem *item, bool ticked);
    // Check box shown for an item: its own tick, else partly when something below is ticked.
    void refreshCheckState(QTreeWidgetItem *item);
    bool hasTickedDescendant(QTreeWidgetItem *item) const;
    // Where the picture starts in column 0: after the check box.
    int leadWidth() const;
    bool mayKick() const;
    bool hasTickable() const;
    // The question asked before a kick, naming the ticked members (rich text).
    QString kickQuestion() const;
    void kick(bool addToBlack);

    Ui::CDlgInviteRelation *m_ui;
    QString m_wxid;
    QString m_roomId;
    QString m_inviteWxid;
    QString m_inviteNickName;
    QString m_inviteHeadUrl;
    QString m_planId;
    QHash<QString, QTreeWidgetItem *> m_items;
};
