#pragma once

#include <QString>

// The removal command link a friend may send in a one-to-one chat: only the first line
// counts, "vr://deleteroommember?uid=...&rid=...&addtobalck=1".
class CRemoveMemberCommand
{
public:
    // Null unless the text starts with "vr://" (case-sensitive), names the one command and
    // gives a member ("uid") and a room ("rid").
    static CRemoveMemberCommand Parse(const QString &text);

    bool IsNull() const { return m_null; }
    QString MemberId() const { return m_memberId; } // trimmed
    QString RoomId() const { return m_roomId; }     // as given
    bool AddToBlack() const { return m_addToBlack; }

private:
    bool m_null = true;
    QString m_memberId;
    QString m_roomId;
    bool m_addToBlack = false;
};
