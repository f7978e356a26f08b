// The records view of the loaded plug-in, before and after a restart on the same data folder:
// the demo's events punish members (some removed, some only recorded), then the host starts
// again on that folder and the view must show the same rows, names, pictures and order, a member
// removed through an invitation tree included (on his own row and under the one who invited him).
#include "guiwindowfixture.h"
#include "modalanswer.h"

#include "host/headimage.h"
#include "host/qkaroommeminfo.h"
#include "host/sim/simplatform.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace GuiWindowFixture;

namespace {

// The head picture's pixels, so two pictures compare by what they show.
QString pictureKey(const QPixmap &picture)
{
    const QImage image = picture.toImage();
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                                                   int(image.sizeInBytes())),
                                                        QCryptographicHash::Md5)
                                   .toHex()
                                   .left(8));
}

QString describe(QTableView *table)
{
    QStringList rows;
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString wxid = index.data(CRemoveDailyModel::MemberIdRole).toString();
        rows << QStringLiteral("%1%2 %3 [%4] %5")
                    .arg(index.data(CRemoveDailyModel::ChildRole).toBool() ? QStringLiteral("  ") : QString(), wxid,
                         index.data(CRemoveDailyModel::MemberNameRole).toString(),
                         pictureKey(index.data(Qt::DecorationRole).value<QPixmap>()),
                         index.data(CRemoveDailyModel::RoomIdRole).toString());
    }
    return rows.join(QLatin1Char('\n'));
}

// Every row with relations shows its children, as an operator who opens them all sees it.
void expandAll(Window &w, QTableView *table)
{
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(CRemoveDailyModel::HasRelationsRole).toBool()
            && !index.data(CRemoveDailyModel::ExpandedRole).toBool()) {
            QRect rect;
            QMetaObject::invokeMethod(table->itemDelegate(), "AreaRectInView", Q_RETURN_ARG(QRect, rect),
                                      Q_ARG(int, int(CRemoveDailyDelegate::AreaArrow)), Q_ARG(QModelIndex, index));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            w.session->WaitQuiet(200, 10000);
            row = -1;
        }
    }
}

// The row of the member (top-level rows only).
QModelIndex recordRow(QTableView *table, const QString &wxid)
{
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, CRemoveDailyModel::ColActions);
        if (!index.data(CRemoveDailyModel::ChildRole).toBool()
            && index.data(CRemoveDailyModel::MemberIdRole).toString() == wxid)
            return index;
    }
    return QModelIndex();
}

// The member's invitation tree removes the members it ticks (those the member invited, and
// theirs); the server keeps relation punishments naming the member.
bool removeInvitees(Window &w, const QString &wxid)
{
    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    const QModelIndex row = recordRow(table, wxid);
    QRect rect;
    if (!row.isValid()
        || !QMetaObject::invokeMethod(table->itemDelegate(), "AreaRectInView", Q_RETURN_ARG(QRect, rect),
                                      Q_ARG(int, int(CRemoveDailyDelegate::AreaInvite)), Q_ARG(QModelIndex, row))
        || rect.isEmpty())
        return false;
    CModalAnswer answer([](QWidget *dialog) {
        // "踢出" asks first, naming the ticked members.
        CModalAnswer yes([](QWidget *box) { QTest::mouseClick(child<QPushButton>(box, "pbtnYes"), Qt::LeftButton); });
        QTest::mouseClick(child<QPushButton>(dialog, "btnkick"), Qt::LeftButton);
    });
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return answer.Seen() && w.session->WaitQuiet(300, 20000);
}

// The first room's view (as the page opens), then every room's with all relations shown.
QString views(Window &w)
{
    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    if (!table || !w.session->WaitQuiet(300, 20000))
        return QString();
    const QString firstRoom = describe(table);
    QTest::mouseClick(child<QPushButton>(w.page(), "pbtnAllRoom"), Qt::LeftButton);
    if (!w.session->WaitQuiet(300, 20000))
        return QString();
    expandAll(w, table);
    return firstRoom + QStringLiteral("\n--\n") + describe(table);
}

} // namespace

class TestHostRecordsRestart : public QObject
{
    Q_OBJECT
private slots:
    void viewSurvivesRestart();
};

void TestHostRecordsRestart::viewSurvivesRestart()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    const QString demo
        = QDir(qEnvironmentVariable("QKA_SOURCE_DIR")).filePath(QStringLiteral("examples/gui_demo.json"));
    QString before;
    {
        Window w;
        QString error;
        QVERIFY2(w.start(data, demo, false, &error), qPrintable(error));
        QSignalSpy played(w.session.get(), &CGuiSession::SgnEventsPlayed);
        w.session->PlayEvents();
        QVERIFY(played.wait(120000));
        // The page shows what the events left once it reloads, as after a refresh.
        QTest::mouseClick(child<QPushButton>(w.page(), "pbtnRefresh"), Qt::LeftButton);
        QVERIFY(w.session->WaitQuiet(300, 20000));
        // 赵敏 (recorded for a video) invites a member who does nothing.
        QVERIFY(w.session->Platform()->join(
            QStringLiteral("10001@chatroom"),
            {QKaRoomMemInfo::fromJson(
                QJsonObject{{"wxid", "wxid_newbie"}, {"nickname", "新人"}, {"inviter", "wxid_erin"}})}));
        QVERIFY(w.session->WaitQuiet(300, 20000));
        // Her invitation tree removes both; the newcomer is then listed on his own (a relation
        // punishment) and under her row once it is opened.
        QVERIFY(removeInvitees(w, QStringLiteral("wxid_erin")));
        before = views(w);
        QVERIFY2(before.contains(QRegularExpression(QStringLiteral("\nwxid_erin [^\n]*\n  wxid_newbie "))),
                 qPrintable(before));
        // Removed by her nickname rule; the view names her as the platform last knew her.
        QVERIFY2(before.contains(QStringLiteral("wxid_mallory 代购小美 [%1]")
                                     .arg(pictureKey(HeadImage::initials(QStringLiteral("wxid_mallory"),
                                                                         QStringLiteral("代购小美"))))),
                 qPrintable(before));
    }
    {
        Window w;
        QString error;
        QVERIFY2(w.start(data, QString(), false, &error), qPrintable(error));
        const QString after = views(w);
        QCOMPARE(after, before);
    }
}

QTEST_MAIN(TestHostRecordsRestart)
#include "tst_hostrecordsrestart.moc"
