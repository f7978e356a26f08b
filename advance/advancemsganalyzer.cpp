/*
 * Judges one received room message as an auto-deleting runnable. run() first turns text from the
 * login user or a whitelisted member, in a room the login user owns or manages, into a possible
 * admin report, and removes blacklisted senders outright. Other messages get a verdict from Check,
 * which collects the per-type checks in a fixed order and keeps either the first verdict or, under
 * the strictest option, the one with the lowest open mode. A verdict whose punishment is open
 * removes the sender. Every judged message also feeds the cross-room judge, and when nothing
 * acted, pictures may be queued for text reading.
 */
#include "advance/advancemsganalyzer.h"

#include "advance/appmsgreader.h"
#include "advance/picturetextjudge.h"
#include "advance/roomenforcers.h"
#include "advance/roomtexts.h"
#include "advance/urlwhitelist.h"
#include "model/globalsetting.h"
#include "model/removemembertype.h"
#include "model/violationreason.h"

#include "host/barcodedetector.h"
#include "host/qkabasic.h"
#include "host/qkabasicprivate.h"
#include "host/qkacfg.h"
#include "host/qkamsgcard.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>

namespace {

QString phrase(ViolationReason::Code code)
{
    return ViolationReason::Phrase(code);
}

// A room without a plan has every violation kind switched off.
ViolationRuleCfg ruleOf(const CAdvanceChatRoom::PlanPtr &plan)
{
    if (plan)
        return plan->Rule();
    // Only these four fields are zeroed; the rest keep ViolationRuleCfg's own defaults.
    ViolationRuleCfg off;
    off.raw_msg_config = 0;
    off.remove_char_num = 0;
    off.sendSec = 0;
    off.msgCount = 0;
    return off;
}

// A shared link may come without its scheme ("www.example.com/a"); a browser reads '\' as '/',
// so "evil.com\@good.org" opens evil.com and must be judged so.
QUrl linkUrl(QString url)
{
    url.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QUrl link(url);
    return link.host().isEmpty() ? QUrl::fromUserInput(url) : link;
}

// Parsed once per analysis thread and list text: a long list costs its parsing only when it changes.
const UrlWhiteList &urlWhiteList(const QString &text)
{
    // Each thread keeps its own copy, so no lock is needed. A first call with empty text matches
    // the initial parsedText and returns the list built from empty text.
    thread_local QString parsedText;
    thread_local UrlWhiteList parsed{QString()};
    if (text != parsedText) {
        parsed = UrlWhiteList(text);
        parsedText = text;
    }
    return parsed;
}

// Mini programs are allowed by whole appids of the comma-separated list.
bool isAppWhiteListed(const QString &appId, const QString &whiteList)
{
    // Example: the list "wx1, wx2" allows "wx2" after trimming, but a partial id such as "wx"
    // never matches.
    const QStringList entries = whiteList.split(QLatin1Char(','));
    for (const QString &entry : entries) {
        if (entry.trimmed() == appId)
            return true;
    }
    return false;
}

// Parts that are blank after trimming are dropped, so "a, ,b," gives a and b.
QStringList splitAccounts(const QString &list)
{
    QStringList accounts;
    for (const QString &part : list.split(QLatin1Char(','))) {
        const QString account = part.trimmed();
        if (!account.isEmpty())
            accounts.append(account);
    }
    return accounts;
}

} // namespace

CAdvanceMsgAnalyzer::CAdvanceMsgAnalyzer(CAdvanceChatRoom *room)
    : m_room(room)
{
    // The thread pool deletes the analyzer once run() returns.
    setAutoDelete(true);
}

void CAdvanceMsgAnalyzer::run()
{
    if (!m_room)
        return;
    const QString roomId = m_room->RoomId();
    const QString login = QKaBasic::LoginUserID();
    const QString sender = m_msg.SendUserId();
    const bool ownerOrManager = QKaBasic::IsRoomOwnerOrRoomManager(login, roomId);

    // Such text is only examined as a report and never judged, even when it is not a report.
    if (m_msg.type == QKaRecvMsg::Text && ownerOrManager && (sender == login || QKaCfg::IsWhiteUser(sender))) {
        handleAdminReport();
        return;
    }
    // The login user's other messages are never judged.
    if (sender == login)
        return;
    // Blacklisted senders are removed without any verdict, but only when the login user owns or
    // manages the room.
    if (ownerOrManager && QKaCfg::IsBlackUser(sender)) {
        QKaBasicPrivate::DelAllRoomMember(sender, RoomTexts::BlacklistedReason(), roomId, QString(), true, true);
        return;
    }

    const CAdvanceChatRoom::PlanPtr plan = m_room->Plan();
    if (m_crossRoomOnly) {
        // The burst already acted on this message; it still counts across rooms.
        countAcrossRooms(plan);
        return;
    }
    // With the QR rule off a picture is judged only for a newcomer or a burst held back for the
    // strictest verdict; otherwise it came for the cross-room rule alone.
    const bool checked = m_msg.type != QKaRecvMsg::Image || ruleOf(plan).qr_code_config != 0 || !m_burst.IsNull()
        || m_room->NewcomerAt(plan, sender, m_msg.timestamp).is;
    const Verdict verdict = checked ? Check(plan) : Verdict();
    // A verdict whose mode has a closed punishment changes nothing, but it still counts as no
    // action for picture reading.
    const bool acted = !verdict.IsNull() && plan && plan->Punishment(verdict.mode).open;
    if (acted)
        m_room->Add2BlackAndMoveout(sender, verdict.reason, verdict.mode, false, verdict.detail, verdict.evidence);
    // A pattern over rooms rather than a check of this message: it applies whatever the verdict.
    countAcrossRooms(plan);
    // Picture text is read only when no punishment was applied here.
    if (!acted)
        readPictureText(plan);
}

bool CAdvanceMsgAnalyzer::ReadsPictureText(const CAdvanceChatRoom::PlanPtr &plan)
{
    // Reading needs a plan, its OCR option and at least one open keyword rule.
    return plan && plan->Options().IsOcrOn() && plan->HasOpenKeywordRule();
}

void CAdvanceMsgAnalyzer::readPictureText(const CAdvanceChatRoom::PlanPtr &plan) const
{
    if (!m_pictureTexts || m_msg.type != QKaRecvMsg::Image || !ReadsPictureText(plan))
        return;
    const QString sender = m_msg.SendUserId();
    // Reading costs seconds: not for members no verdict can reach.
    if (m_room->IsNeverJudged(sender))
        return;
    const QString key = m_msg.image();
    // An empty image key or an empty file name leaves nothing to read.
    const QString file = key.isEmpty() ? QString() : QKaBasicPrivate::CreateMsgImageName(key);
    if (!file.isEmpty())
        m_pictureTexts->Submit(CPictureTextJudge::Picture{m_room, plan, sender, file});
}

void CAdvanceMsgAnalyzer::countAcrossRooms(const CAdvanceChatRoom::PlanPtr &plan) const
{
    // Counting needs a judge, a plan and the plan's cross-room option. The key may be empty for
    // unsupported content.
    if (m_crossRoomJudge && plan && plan->Options().IsCrossRoomOn())
        m_crossRoomJudge->JudgeCrossRoom(plan, m_room->RoomId(), m_msg.SendUserId(), CrossRoomKey(), m_msg.timestamp);
}

CrossRoomContent::Key CAdvanceMsgAnalyzer::CrossRoomKey() const
{
    // Keys are built so the same content posted in different rooms compares equal: text without
    // mentions, a link normalized by linkUrl, a mini program's appid, a card's account, or a
    // picture's file. Any other type, or a link without a URL, gives an empty key.
    switch (m_msg.type) {
    case QKaRecvMsg::Text: {
        const QStringList mentioned = m_msg.AtUserList();
        return CrossRoomContent::OfText(
            mentioned.isEmpty() ? m_msg.content
                                : QKaBasicPrivate::RemoveAtUserListFromMsg(m_msg.content, m_room->RoomId(), mentioned));
    }
    case QKaRecvMsg::App: {
        const AppMsgReader::ShareInfo info = AppMsgReader::ReadShare(m_msg.content);
        if (AppMsgReader::IsLinkShare(info.type))
            return info.url.isEmpty() ? CrossRoomContent::Key() : CrossRoomContent::OfLink(linkUrl(info.url));
        if (AppMsgReader::IsMiniProgram(info.type))
            return CrossRoomContent::OfMiniProgram(info.appId);
        return CrossRoomContent::Key();
    }
    case QKaRecvMsg::Card:
    case QKaRecvMsg::WorkCard:
        return CrossRoomContent::OfCard(QKaMsgCard::fromXml(m_msg.content.trimmed()).Field(QKaMsgCard::FieldUserName));
    case QKaRecvMsg::Image: {
        const QString key = m_msg.image();
        const QString file = key.isEmpty() ? QString() : QKaBasicPrivate::CreateMsgImageName(key);
        return file.isEmpty() ? CrossRoomContent::Key() : CrossRoomContent::OfPictureFile(file);
    }
    default:
        return CrossRoomContent::Key();
    }
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::Check(const CAdvanceChatRoom::PlanPtr &plan) const
{
    // Under the strictest option every check runs; otherwise collect stops at the first verdict.
    const bool all = plan && plan->Options().IsStrictest();
    QList<Verdict> found;
    collect(plan, all, &found);
    if (found.isEmpty())
        return Verdict();
    if (!all)
        return found.first();
    // A closed mode does nothing, so it cannot be the strictest; none open: the first, which
    // does nothing either.
    int best = 0;
    bool bestOpen = false;
    for (int i = 0; i < found.size(); ++i) {
        const int mode = found.at(i).mode;
        if (!plan->Punishment(mode).open)
            continue;
        if (!bestOpen || mode < found.at(best).mode) {
            best = i;
            bestOpen = true;
        }
    }
    Verdict verdict = found.at(best);
    // Example: if the found verdicts have codes A (the best), B, A and C, then "also" becomes [B,
    // C]. The best verdict's own code and any repeats are skipped.
    const int own = ViolationReason::CodeFromText(verdict.reason);
    QJsonArray also;
    for (int i = 0; i < found.size(); ++i) {
        const int code = ViolationReason::CodeFromText(found.at(i).reason);
        if (i != best && code != own && !also.contains(code))
            also.append(code);
    }
    if (!also.isEmpty())
        verdict.evidence.insert(QStringLiteral("also"), also);
    return verdict;
}

int CAdvanceMsgAnalyzer::StricterMode(const CAdvanceChatRoom::PlanPtr &plan, int first, int second)
{
    // Example: with mode 2 open and mode 1 closed, StricterMode(1, 2) gives 2. With both open it
    // gives 1. If neither is usable and first is 0, it gives second.
    const auto usable = [&plan](int mode) { return mode >= 1 && plan && plan->Punishment(mode).open; };
    if (usable(first) && usable(second))
        return std::min(first, second);
    if (usable(first))
        return first;
    if (usable(second))
        return second;
    if (first <= 0)
        return second;
    return second <= 0 ? first : std::min(first, second);
}

void CAdvanceMsgAnalyzer::collect(const CAdvanceChatRoom::PlanPtr &plan, bool all, QList<Verdict> *found) const
{
    // True when the checks end here: something was found and only the first counts.
    const auto take = [all, found](const Verdict &verdict) {
        if (verdict.IsNull())
            return false;
        found->append(verdict);
        return !all;
    };
    // A burst verdict set on the analyzer is taken before any check of this message.
    if (take(m_burst))
        return;
    const ViolationRuleCfg rule = ruleOf(plan);
    const int type = m_msg.type;
    // The newcomer status is computed once and shared by the share, card and QR checks.
    const Newcomer newcomer = m_room->NewcomerAt(plan, m_msg.SendUserId(), m_msg.timestamp);
    // A newcomer's share is checked even with both rules off, and asNewcomer then sets the mode.
    if (type == QKaRecvMsg::App && (rule.share_url_config != 0 || rule.app_config != 0 || newcomer.is)) {
        if (take(asNewcomer(plan, checkAppShare(rule, newcomer.is), newcomer)))
            return;
    }
    if ((type == QKaRecvMsg::Card || type == QKaRecvMsg::WorkCard) && (rule.share_card_config != 0 || newcomer.is)) {
        if (take(asNewcomer(plan, checkCard(rule), newcomer)))
            return;
    }
    if (type == QKaRecvMsg::Video && rule.video_config != 0) {
        if (take(Verdict{phrase(ViolationReason::Video), rule.video_config, QString(), QJsonObject()}))
            return;
    }
    if (type == QKaRecvMsg::Text && take(checkFlooding(rule)))
        return;
    // Keywords are tried for every type: the nickname rule applies to any message, while
    // msgKeyword answers 0 for anything but text.
    if (take(checkKeywords(plan)))
        return;
    if (type == QKaRecvMsg::Image && (rule.qr_code_config != 0 || newcomer.is)) {
        if (take(asNewcomer(plan, checkQrCode(rule), newcomer)))
            return;
    }
    if (type == QKaRecvMsg::App && rule.file_config != 0
        && AppMsgReader::FirstType(m_msg.content) == AppMsgReader::FileApp) {
        if (take(Verdict{phrase(ViolationReason::File), rule.file_config, QString(), QJsonObject()}))
            return;
    }
    // This is the last check, so whether it ends the search makes no difference.
    if (type == QKaRecvMsg::App && rule.favnote_config != 0 && m_msg.parseMsgApp().IsFavNote())
        take(Verdict{phrase(ViolationReason::FavNote), rule.favnote_config, QString(), QJsonObject()});
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::asNewcomer(const CAdvanceChatRoom::PlanPtr &plan, Verdict verdict,
                                                             const Newcomer &newcomer) const
{
    // Example: a share found only because the sender is a newcomer has mode 0. With newcomer mode
    // 2 open, the verdict gets mode 2, and the sender's age in seconds goes into the evidence.
    if (verdict.IsNull() || !newcomer.is)
        return verdict;
    verdict.mode = StricterMode(plan, verdict.mode, newcomer.mode);
    verdict.evidence.insert(QStringLiteral("newcomer_s"), newcomer.ageSecs);
    return verdict;
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::checkAppShare(const ViolationRuleCfg &rule, bool newcomer) const
{
    const AppMsgReader::ShareInfo info = AppMsgReader::ReadShare(m_msg.content);
    // A link with no URL passes. A link whose host fails url_white carries share_url_config, which
    // is 0 when only the newcomer rule caught it.
    if (AppMsgReader::IsLinkShare(info.type) && (rule.share_url_config != 0 || newcomer)) {
        const QUrl link = linkUrl(info.url);
        if (!info.url.isEmpty() && !urlWhiteList(m_room->GetGlobalSetting().url_white).Allows(link)) {
            const QString host = link.host(QUrl::FullyDecoded);
            return Verdict{phrase(ViolationReason::ShareUrl), rule.share_url_config, host, QJsonObject{{QStringLiteral("host"), host}}};
        }
    } else if (AppMsgReader::IsMiniProgram(info.type) && (rule.app_config != 0 || newcomer)) {
        // The appid must match a whole entry of app_white.
        if (!info.appId.isEmpty() && !isAppWhiteListed(info.appId, m_room->GetGlobalSetting().app_white))
            return Verdict{phrase(ViolationReason::MiniProgram), rule.app_config, info.appId,
                           QJsonObject{{QStringLiteral("appid"), info.appId}}};
    }
    return Verdict();
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::checkCard(const ViolationRuleCfg &rule) const
{
    const QKaMsgCard card = QKaMsgCard::fromXml(m_msg.content.trimmed());
    const QString account = card.Field(QKaMsgCard::FieldUserName);
    const Verdict violation{phrase(ViolationReason::ShareCard), rule.share_card_config, QString(),
                            account.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("account"), account}}};
    // A card whose cert flag field is "0" is a violation even if its account is listed. Otherwise,
    // a card without an account passes.
    if (card.Field(QKaMsgCard::FieldCertFlag) == QLatin1String("0"))
        return violation;
    if (account.isEmpty())
        return Verdict();
    // Entries here are matched untrimmed, unlike splitAccounts in the QR check.
    const QStringList allowed = m_room->GetGlobalSetting().publicwxid_list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return allowed.contains(account) ? Verdict() : violation;
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::checkFlooding(const ViolationRuleCfg &rule) const
{
    const QString &content = m_msg.content;
    // Example: with remove_char_num 500, a 501-character text is caught and reports chars 501.
    if (rule.remove_char_config > 0 && content.size() > rule.remove_char_num)
        return Verdict{RoomTexts::FloodingReason(true, rule.remove_char_num), rule.remove_char_config, QString(),
                       QJsonObject{{QStringLiteral("chars"), int(content.size())}}};
    // n line feeds make n + 1 rows, empty ones included.
    const int rows = int(content.count(QLatin1Char('\n'))) + 1;
    // Example: two line feeds make 3 rows, which exceeds a raw_msg_config of 2.
    if (rule.remove_msg_config > 0 && rows > rule.raw_msg_config)
        return Verdict{RoomTexts::FloodingReason(false, rule.raw_msg_config), rule.remove_msg_config, QString(),
                       QJsonObject{{QStringLiteral("rows"), rows}}};
    return Verdict();
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::checkKeywords(const CAdvanceChatRoom::PlanPtr &plan) const
{
    if (!plan)
        return Verdict();
    if (plan->HasOpenNicknameRule()) {
        QString nickKeyword;
        // Only a mode of 1 or more counts as a nickname hit.
        const int nickMode = m_room->IsNickNameKeyWord(plan, m_msg.SendUserId(), &nickKeyword);
        if (nickMode >= 1) {
            // The milder of the two punishments of a member whose name and message both offend.
            QString msgKeyword;
            const int msgMode = this->msgKeyword(plan, &msgKeyword);
            // Example: nickMode 3 with msgMode 1 returns the message keyword with mode 1, while
            // msgMode 0 keeps the nickname verdict with mode 3.
            if (msgMode != 0 && nickMode > msgMode)
                return Verdict{phrase(ViolationReason::MsgKeyword), msgMode, msgKeyword, QJsonObject{{QStringLiteral("keyword"), msgKeyword}}};
            return Verdict{phrase(ViolationReason::NicknameKeyword), nickMode, nickKeyword, QJsonObject{{QStringLiteral("keyword"), nickKeyword}}};
        }
    }
    QString keyword;
    const int mode = msgKeyword(plan, &keyword);
    if (mode >= 1)
        return Verdict{phrase(ViolationReason::MsgKeyword), mode, keyword, QJsonObject{{QStringLiteral("keyword"), keyword}}};
    return Verdict();
}

int CAdvanceMsgAnalyzer::msgKeyword(const CAdvanceChatRoom::PlanPtr &plan, QString *keyword) const
{
    if (m_msg.type != QKaRecvMsg::Text || !plan || !plan->HasOpenKeywordRule())
        return 0;
    const QStringList mentioned = m_msg.AtUserList();
    // Mentions are stripped first, so only the typed text is matched against the keywords.
    const QString text = mentioned.isEmpty()
        ? m_msg.content
        : QKaBasicPrivate::RemoveAtUserListFromMsg(m_msg.content, m_room->RoomId(), mentioned);
    return m_room->IsMsgKeyWord(plan, text, keyword);
}

CAdvanceMsgAnalyzer::Verdict CAdvanceMsgAnalyzer::checkQrCode(const ViolationRuleCfg &rule) const
{
    const QString key = m_msg.image();
    if (key.isEmpty())
        return Verdict();
    const QString file = QKaBasicPrivate::CreateMsgImageName(key);
    if (file.isEmpty())
        return Verdict();
    const QStringList texts = QKaUtils::BarcodeTexts(file);
    if (texts.isEmpty())
        return Verdict();
    // With qr_white set to 1, a picture passes only if every decoded text is whitelisted. One
    // unknown code among several flags the whole picture.
    if (m_room->GetGlobalSetting().qr_white == 1
        && std::all_of(texts.cbegin(), texts.cend(), [this](const QString &text) { return isQrTextWhiteListed(text); }))
        return Verdict();
    return Verdict{phrase(ViolationReason::QrCode), rule.qr_code_config, QString(),
                   QJsonObject{{QStringLiteral("qr_text"), texts.join(QLatin1Char('\n')).left(1024)}}};
}

bool CAdvanceMsgAnalyzer::isQrTextWhiteListed(const QString &text) const
{
    const GlobalSetting setting = m_room->GetGlobalSetting();
    const QString content = text.trimmed();
    if (content.isEmpty())
        return false;
    // A text that exactly matches a listed account passes. Otherwise only a strictly parsed http
    // or https URL allowed by url_white passes.
    if (splitAccounts(setting.publicwxid_list).contains(content))
        return true;
    const QUrl url(content, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return urlWhiteList(setting.url_white).Allows(url);
}

bool CAdvanceMsgAnalyzer::isAdminReport() const
{
    static const QString kKickAt = QStringLiteral("踢@");
    static const QString kSpaceKick = QStringLiteral(" 踢");
    static const QString kMentionEndKick = QString(QChar(0x2005)) + QStringLiteral("踢");
    const QString text = m_msg.content.trimmed();
    // The trimmed text is a report if it starts with kKickAt, or if it starts with '@' and ends
    // with kSpaceKick or kMentionEndKick.
    if (text.startsWith(kKickAt))
        return true;
    return text.startsWith(QLatin1Char('@')) && (text.endsWith(kSpaceKick) || text.endsWith(kMentionEndKick));
}

void CAdvanceMsgAnalyzer::handleAdminReport() const
{
    QStringList mentioned = m_msg.AtUserList();
    // A mention of everyone names no member to remove.
    mentioned.removeAll(QStringLiteral("notify@all"));
    if (mentioned.isEmpty() || !isAdminReport())
        return;
    // The reason carries the reporting member's nickname.
    const QString adminName = QKaBasic::UserInfo(m_msg.SendUserId()).Field(QKaUserInfo::FieldNickName);
    const QString reason = ViolationReason::AdminReportReason(adminName);
    // Each remaining mentioned member is removed with RemoveAndNotice, without consulting the plan
    // or its rules.
    for (const QString &memberId : mentioned)
        m_room->Add2BlackAndMoveout(memberId, reason, RemoveAndNotice, true, QString());
}
