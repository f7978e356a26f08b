/*
 * Implements the plug-in object the host talks to. It creates a CMainPage on first request and
 * forwards start, stop and room-page calls to it, and it loads style sheets from resources. It
 * answers requests only when their from_id names the KPContactRooms plug-in: either a query about
 * which rooms are configured, or a request to show one room's settings. The page lives until
 * Release, and the style name is static, so every instance shares it.
 */
#include "plugin/dodadovuriduduruve.h"

#include "advance/advancechatroommgr.h"
#include "host/pluginid.h"
#include "host/pluginreq.h"
#include "host/qkabasic.h"
#include "plugin/mainpage.h"

#include <QFile>
#include <QJsonObject>

namespace {
const QString kFromId = QStringLiteral("from_id");
const QString kRequest = QStringLiteral("request");
const QString kParam = QStringLiteral("param");
const QString kDefaultStyle = QStringLiteral("style");
// %1 takes the style name; a name with no matching resource makes StyleSheet return an empty
// string.
const QString kStyleFile = QStringLiteral(":/DODadoVuriduDuruve/qss/styles/%1.qss");
const QString kWorkKeyPoint = QStringLiteral("KPPageUserCfg.auto_remove_on");
}

QString CDODadoVuriduDuruve::m_styleName;

CDODadoVuriduDuruve::CDODadoVuriduDuruve()
    : QObject(nullptr)
{
}

// The page belongs to the host's Release, not to the plug-in object's end.
CDODadoVuriduDuruve::~CDODadoVuriduDuruve() = default;

void CDODadoVuriduDuruve::Release()
{
    // Deleting the page runs CMainPage's destructor, which releases the CUserCfgMgr,
    // CAdvanceChatRoomMgr and RoomRemoveMemberHttpMgr singletons.
    delete m_mainPage;
    m_mainPage = nullptr;
}

bool CDODadoVuriduDuruve::WaitForIdle(int msecs)
{
    // Without a page there is no manager, and nothing to wait for.
    return !m_mainPage || CAdvanceChatRoomMgr::Instance()->WaitUntilIdle(msecs);
}

QWidget *CDODadoVuriduDuruve::mainPage()
{
    // The page is created with no parent, and Release is where it is deleted.
    if (!m_mainPage)
        m_mainPage = new CMainPage(nullptr);
    return m_mainPage;
}

CMainPage *CDODadoVuriduDuruve::page()
{
    // This goes through mainPage, so any call that needs the page creates it first. The cast
    // matches because only a CMainPage is ever stored.
    return qobject_cast<CMainPage *>(mainPage());
}

void CDODadoVuriduDuruve::SetStyleSheet(const QString &styleName)
{
    m_styleName = styleName;
    // The name is kept even when there is no page yet; the sheet is applied only to a page that
    // already exists.
    if (m_mainPage)
        m_mainPage->setStyleSheet(StyleSheet());
}

QString CDODadoVuriduDuruve::StyleSheet()
{
    const QString name = m_styleName.isEmpty() ? kDefaultStyle : m_styleName;
    QFile file(kStyleFile.arg(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void CDODadoVuriduDuruve::StartWork()
{
    if (CMainPage *p = page())
        p->StartWork();
    // page() creates the page when needed, so the key point is uploaded on every start.
    QKaBasic::Instance()->UploadKeyPoint(kWorkKeyPoint);
}

void CDODadoVuriduDuruve::StopWork()
{
    if (CMainPage *p = page())
        p->StopWork();
}

void CDODadoVuriduDuruve::DoWork(const QJsonObject &request)
{
    if (request.isEmpty())
        return;
    const QString fromId = request.value(kFromId).toString();
    const QString name = request.value(kRequest).toString();
    const QString param = request.value(kParam).toString();
    // Requests from any other plug-in are ignored, and so is an unknown request name.
    if (fromId != CPluginId::KPContactRooms())
        return;
    if (name == CPluginReq::RoomIsCfged())
        DealRoomIsCfged(param.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive));
    else if (name == CPluginReq::ShowRoomCfgPage())
        ShowRoomCfgPage(param);
}

bool CDODadoVuriduDuruve::IsRoomCfged(const QString &roomId)
{
    CMainPage *p = page();
    // CMainPage::IsRoomCfged returns false for every room, so this does too.
    return p && p->IsRoomCfged(roomId);
}

void CDODadoVuriduDuruve::ShowRoomCfgPage(const QString &roomId)
{
    if (CMainPage *p = page())
        p->ShowRoomCfgPage(roomId);
}

bool CDODadoVuriduDuruve::IsUserCfged(const QString &userId)
{
    Q_UNUSED(userId)
    return false;
}

void CDODadoVuriduDuruve::ShowUserCfgPage(const QString &userId)
{
    Q_UNUSED(userId)
}

void CDODadoVuriduDuruve::DealRoomIsCfged(const QStringList &roomIds)
{
    const QStringList planRooms = CAdvanceChatRoomMgr::Instance()->GetAllPlansRoomList();
    QStringList kept;
    // Keeps the ids that some plan lists, once each, in the order they were asked. For example,
    // asking "a;b;a" when only a is in a plan answers "a".
    for (const QString &id : roomIds) {
        if (planRooms.contains(id) && !kept.contains(id))
            kept.append(id);
    }
    const QJsonObject answer{{kFromId, CPluginId::DODadoVuriduDuruve()},
                             {kRequest, CPluginReq::RoomIsCfged()},
                             {kParam, kept.join(QLatin1Char(';'))}};
    // The reply goes back to KPContactRooms as a new request carrying this plug-in's id and the
    // same request name.
    QKaBasic::Instance()->PluginDoWork(CPluginId::KPContactRooms(), answer, false);
}
