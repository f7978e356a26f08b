#pragma once

#include <QList>
#include <QString>

// Integer form of a violation reason, as exchanged with the server.
namespace ViolationReason {

enum Code : int {
    Unknown = 0,
    MsgKeyword = 1,
    NicknameKeyword = 2,
    QrCode = 3,
    ShareCard = 4,
    Video = 5,
    ShareUrl = 6,
    MiniProgram = 7,
    Flooding = 8,
    Consecutive = 9,
    ManualKick = 10,
    RelationPunish = 11,
    AdminReport = 12,
    FavNote = 13,
    CrossRoom = 14,
    File = 15,
};

// The phrase of a kind as reason texts carry it ("发链接"); empty for Unknown.
QString Phrase(Code code);
// Servers older than the file and cross-room kinds refuse their codes; a record they refused is
// sent again with this.
constexpr int FallbackCode(int code) { return code == File || code == CrossRoom ? Unknown : code; }
// The reason of a report by an administrator: "被管理员[name]举报".
QString AdminReportReason(const QString &adminName);

// Code of the first known phrase (in code order) that the text contains, case-sensitive; else 0.
// Only for texts whose code is not known otherwise (texts may hold names and keywords).
int CodeFromText(const QString &text);
// Display text of a code from a server reply; empty for unknown codes.
QString TextFromCode(int code);
// "3,6" -> "发二维码、发链接"; empty parts and unknown codes are skipped.
QString TextFromCodeList(const QString &codes);
// The codes the server knows, ascending: what a reason filter offers (with TextFromCode).
QList<int> ServerCodes();

} // namespace ViolationReason
