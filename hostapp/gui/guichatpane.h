#pragma once

#include <QWidget>

class CGuiChatLog;
class CGuiMemberListModel;
class CGuiRoomListModel;
class CGuiTranscriptModel;
class CSimPlatform;

namespace Ui {
class CGuiChatPane;
}

// The simulated platform as the operator sees and drives it: the account's rooms, the
// chosen room's transcript (the plug-in's notices included) and members, and a composer to
// post as any member. Adding and removing members and creating rooms act on the platform,
// so the plug-in sees them as real platform events.
class CGuiChatPane : public QWidget
{
    Q_OBJECT
public:
    enum PostKind { PostText = 0, PostPicture, PostCard, PostLink, PostMiniProgram };

    CGuiChatPane(CSimPlatform *platform, CGuiChatLog *log, QWidget *parent = nullptr);
    ~CGuiChatPane() override;

    // The pane's look, for the window that holds it: one sheet at the top, since Qt lets a
    // styled window's sheet shadow a child's own.
    static QString StyleSheet();

    void SelectRoom(const QString &roomId);
    QString CurrentRoomId() const;
    bool SelectSender(const QString &wxid);

    CGuiRoomListModel *RoomModel() const { return m_roomModel; }
    CGuiMemberListModel *MemberModel() const { return m_memberModel; }
    CGuiTranscriptModel *TranscriptModel() const { return m_transcriptModel; }

    // Posts what the composer holds; false with the reason shown under the composer.
    bool Post();
    // The platform side of the dialogs, usable without them.
    bool AddMember(const QString &wxid, const QString &nickName, const QString &display, const QString &inviter,
                   QString *error);
    bool RemoveMember(const QString &wxid, QString *error);
    // Returns the new room's id, empty on error.
    QString CreateRoom(const QString &name, int accountRole, QString *error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onRoomsChanged(const QString &roomId);
    void onRoomClicked(const QModelIndex &index);
    void onMemberClicked(const QModelIndex &index);
    void onAddMemberClicked();
    void onRemoveMemberClicked();
    void onNewRoomClicked();
    void onBrowsePicture();
    void refreshHeader();
    void refillSenders();
    void showPostError(const QString &text);
    bool postCurrent(QString *error);
    void scrollToEnd();

    Ui::CGuiChatPane *m_ui;
    CSimPlatform *m_platform;
    CGuiChatLog *m_log;
    CGuiRoomListModel *m_roomModel;
    CGuiMemberListModel *m_memberModel;
    CGuiTranscriptModel *m_transcriptModel;
};
