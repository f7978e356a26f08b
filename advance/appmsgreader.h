#pragma once

#include <QString>

// Reads what the checks need from the XML of an app message (type 49), element by element.
// XML that the host refuses to parse (oversized, with a document type) reads as nothing.
namespace AppMsgReader {

// The app types the checks tell apart.
enum AppType : int {
    VideoLinkApp = 4,
    LinkApp = 5,
    FileApp = 6,
    MiniProgramApp = 33,
    MiniProgramShareApp = 36,
};

bool IsLinkShare(int type);
bool IsMiniProgram(int type);

struct ShareInfo
{
    int type = -1;  // the app type; -1 when absent
    QString url;    // the last link seen
    QString appId;  // the first appid inside <weappinfo>
};

// Stops early once a link share has its link or a mini program its appid. A <type> inside
// <weappinfo> belongs to the mini program, not to the message, and is skipped.
ShareInfo ReadShare(const QString &xml);
// The number in the first <type> element; -1 when there is none.
int FirstType(const QString &xml);

} // namespace AppMsgReader
