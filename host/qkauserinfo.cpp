/*
 * Holds a contact and converts it to and from JSON: fromJson checks the type of each key it knows,
 * and toJson leaves out empty optional fields.
 */
#include "host/qkauserinfo.h"

namespace {
const QString kWxId = QStringLiteral("wxid");
const QString kNickName = QStringLiteral("nickname");
const QString kAlias = QStringLiteral("alias");
const QString kRemark = QStringLiteral("remark");
}

QKaUserInfo::QKaUserInfo(const QString &wxid, const QString &nickName, const QString &userName, const QString &remark)
    : m_wxid(wxid), m_nickName(nickName), m_userName(userName), m_remark(remark)
{
}

QStringList QKaUserInfo::Fields() const
{
    // Position 1 goes through UserName(), so without an alias it repeats the id: wxid "a" with no
    // alias gives {"a", "a", remark, nickname}.
    return {m_wxid, UserName(), m_remark, m_nickName};
}

QString QKaUserInfo::Field(int index) const
{
    const QStringList all = Fields();
    return index >= 0 && index < all.size() ? all.at(index) : QString();
}

QJsonObject QKaUserInfo::toJson() const
{
    QJsonObject obj{{kWxId, m_wxid}, {kNickName, m_nickName}};
    // The raw alias is written, not UserName(), so the id fallback never reaches the JSON and
    // reads back as an empty alias.
    if (!m_userName.isEmpty())
        obj.insert(kAlias, m_userName);
    if (!m_remark.isEmpty())
        obj.insert(kRemark, m_remark);
    return obj;
}

QKaUserInfo QKaUserInfo::fromJson(const QJsonObject &obj, QString *error)
{
    const QJsonValue id = obj.value(kWxId);
    if (!id.isString() || id.toString().isEmpty()) {
        if (error)
            *error = QStringLiteral("\"wxid\" must be a non-empty string");
        return {};
    }
    for (const QString &key : {kNickName, kAlias, kRemark}) {
        if (obj.contains(key) && !obj.value(key).isString()) {
            if (error)
                *error = QStringLiteral("\"%1\" must be a string").arg(key);
            return {};
        }
    }
    return QKaUserInfo(id.toString(), obj.value(kNickName).toString(), obj.value(kAlias).toString(),
                       obj.value(kRemark).toString());
}

bool QKaUserInfo::operator==(const QKaUserInfo &other) const
{
    // Compares the raw alias, so a contact whose alias equals its id differs from one with no
    // alias, although both give the same UserName().
    return m_wxid == other.m_wxid && m_nickName == other.m_nickName && m_userName == other.m_userName
        && m_remark == other.m_remark;
}
