#pragma once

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
};

// Code of the first known phrase (in code order) that the text contains, case-sensitive; else 0.
int CodeFromText(const QString &text);
// Display text of a code from a server reply; empty for unknown codes.
QString TextFromCode(int code);
// "3,6" -> "发二维码、发链接"; empty parts and unknown codes are skipped.
QString TextFromCodeList(const QString &codes);

} // namespace ViolationReason
