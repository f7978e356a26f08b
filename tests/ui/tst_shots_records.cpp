// Pictures of the record table (children expanded, batch mode), the detail popup, the records
// page with its navigator and open popup, the batch-kick dialog, the room assignment overlay, the
// invitation dialog, and the whole page with an open filter, in batch mode after a failed removal,
// and under the rename dialog.
#include "screenshot.h"
#include "uimgrenv.h"

#include "host/qkacfg.h"
#include "host/widgets/arrowwidget.h"
#include "host/widgets/userlistview.h"
#include "host/widgets/userlistwidget.h"
#include "ui/advance/advancemodewidget.h"
#include "ui/advance/advancemodewidget_p.h"
#include "ui/advance/checkheadview.h"
#include "ui/advance/dlginviterelation.h"
#include "ui/advance/recordtablelook.h"
#include "ui/advance/removedailydelegate.h"
#include "ui/advance/removedailymodel.h"
#include "ui/advance/removemsgtiplist.h"
#include "ui/advance/setroomwidget.h"
#include "ui/advance/tipmsgdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

using namespace RecordsFixture;

namespace {

// The grey page the room assignment overlays are shown over.
bool showBackdrop(QWidget *page)
{
    // The object name lets the `#page` selector paint only this widget's background, not its
    // children; the result tells the caller whether the window was exposed before anything is
    // drawn on it.
    page->setObjectName(QStringLiteral("page"));
    page->resize(960, 720);
    page->setStyleSheet(QStringLiteral("#page{background:#F7F8FA;}"));
    page->show();
    return QTest::qWaitForWindowExposed(page);
}

// Tries the resource first and falls back to the file under `QKA_SOURCE_DIR`; if neither opens,
// the empty string leaves the application unstyled instead of failing the run.
QString styleSheet()
{
    QFile file(QStringLiteral(":/DODadoVuriduDuruve/qss/styles/style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        file.setFileName(qEnvironmentVariable("QKA_SOURCE_DIR") + QStringLiteral("/qss/styles/style.qss"));
    // `isOpen()` is checked first so a resource that already opened is not opened a second time;
    // only the fallback path reaches the second `open`.
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The page's table set-up around the model and its delegate.
QTableView *makeRecordTable(CRemoveDailyModel *model, CRemoveDailyDelegate **delegate, CheckHeadView **header)
{
    // The table has no parent until the caller adds it to a layout; the header and delegate are
    // parented to the table so they go with it, and both come back through the out-parameters so
    // tests can drive batch mode.
    auto *table = new QTableView;
    table->setObjectName(QStringLiteral("removeMemberRecordTable"));
    *header = new CheckHeadView(table);
    // The header is installed before `setModel`, so the view hands the model to this header too
    // rather than to a default one.
    table->setHorizontalHeader(*header);
    table->setModel(model);
    *delegate = new CRemoveDailyDelegate(table);
    table->setItemDelegate(*delegate);
    (*header)->setStretchLastSection(true);
    RecordTableLook::Apply(table);
    table->setFrameShape(QFrame::NoFrame);
    // Only the first four columns get fixed widths; the last section stretches over what remains.
    const int widths[] = {170, 120, 60, 70};
    for (int c = 0; c < 4; ++c)
        table->setColumnWidth(c, widths[c]);
    // The room column is shown only when the model reports it has one.
    table->setColumnHidden(CRemoveDailyModel::ColRoom, !model->HasRoomColumn());
    return table;
}

// A violation of the member stored for the plan, as a room reports it.
bool storeViolation(const QString &plan, const QString &wxid, const QString &nickname, const QString &reason)
{
    // Every stored violation lands in `kRoom1` with the same fixed timestamp; only plan, member,
    // nickname and reason vary.
    ViolationRecord r;
    r.plan_name = plan;
    r.plan_id = MgrFixture::mgr()->GetPlanIdByPlanName(plan);
    r.room_id = kRoom1;
    r.wxid = wxid;
    r.nick_name = nickname;
    r.violation_reason = reason;
    r.timestamp = QStringLiteral("2026-12-01 10:00:00.000");
    // The spy exists before the send so a result signal emitted during the call is still counted;
    // the helper returns false if exactly one result does not arrive in time.
    QSignalSpy stored(MgrFixture::mgr(), &CAdvanceChatRoomMgr::SgnInsertViolationRecordResult);
    MgrFixture::mgr()->SendViolationRecordToServer(r);
    return MgrFixture::waitFor([&] { return stored.count() == 1; });
}

QList<ViolationRecord> sampleRecords()
{
    // Only the first row carries an inviter, which gives the invitation link something to point
    // at; the other four rows differ in member, count and reason.
    ViolationRecord u1 = record("wxid_u1", kRoom1, 3, "发二维码、发链接", true);
    u1.invite_wxid = "wxid_inviter";
    return {u1,
            record("wxid_u5", kRoom1, 1, "消息包含违规词语"),
            record("wxid_bad", kRoom1, 2, "昵称包含违规词语"),
            record("wxid_good", kRoom1, 1, "发名片"),
            record("wxid_u6", kRoom1, 5, "连续发送消息")};
}

// A plan on room Two with records of its owner (who cannot be removed) and of u1; before the
// page exists, which would take the new plan for the operator's and open the room step.
bool seedRecords()
{
    PunishmentCfg notice;
    notice.open = true;
    // Fails early if the plan cannot be added, because the records below need its id.
    if (!MgrFixture::addPlan(QStringLiteral("方案1"), {kRoom2}, {{OnlyAddList, notice}}))
        return false;
    // The sends are not awaited one by one; `settle()` afterwards waits for all of them together.
    for (const QString &wxid : {QStringLiteral("wxid_other"), QStringLiteral("wxid_u1")}) {
        ViolationRecord r = record(wxid, kRoom2);
        r.plan_name = QStringLiteral("方案1");
        r.plan_id = MgrFixture::mgr()->GetPlanIdByPlanName(r.plan_name);
        MgrFixture::mgr()->SendViolationRecordToServer(r);
    }
    return MgrFixture::settle();
}

bool showRecordsPage(CAdvanceModeWidget *page)
{
    // Loads the configuration only after the window is exposed. It then waits up to 10000 ms for
    // exactly the two rows that `seedRecords` stores, so it must follow that helper.
    page->resize(1200, 640);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        return false;
    page->LoadCfg();
    CRemoveDailyModel *model = CAdvanceModeWidgetProbe(page).Records()->Model();
    return MgrFixture::waitFor([&] { return model->rowCount() == 2; }, 10000) && MgrFixture::settle();
}

// The window and a popup window over it, as the screen shows them.
bool saveWithPopup(QWidget *window, QWidget *popup, const QString &name)
{
    // Pending paint events are flushed and given 100 ms so the grabs show the final state.
    QApplication::processEvents();
    QTest::qWait(100);
    // Both rectangles are in global coordinates. Each grab is drawn at its offset from the united
    // box. For example, a 1200x640 window at (100,100) with a 200x100 popup at (300,700) gives a
    // 1200x700 box, and the popup is drawn at (200,600).
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect popupRect(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    const QRect all = windowRect.united(popupRect);
    QImage image(all.size(), QImage::Format_ARGB32);
    // White fills any part of the box that neither grab covers.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(windowRect.topLeft() - all.topLeft(), window->grab());
    painter.drawPixmap(popupRect.topLeft() - all.topLeft(), popup->grab());
    painter.end();
    QDir().mkpath(ScreenshotDetail::folder());
    // A blank picture counts as failure even if saving would succeed.
    return !ScreenshotDetail::isBlank(image)
        && image.save(QDir(ScreenshotDetail::folder()).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Each slot saves one picture. `init` resets the environment before each slot, so plans and
// records seeded by one slot do not reach the next.
class TstShotsRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void recordTable_data();
    void recordTable();
    void detailPopup();
    void recordsPage();
    void batchKickDialog();
    void roomAssignment();
    void roomAssignmentNoRoom();
    void inviteDialog();
    void pageFilterOpen_data();
    void pageFilterOpen();
    void pageBatchAfterFailedRemoval();
    void pageRenameDialog();

private:
    // Set up once in `initTestCase` and reset before every test function.
    UiMgrEnv::CEnv m_env;
};

void TstShotsRecords::initTestCase()
{
    QString error;
    QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    // The stylesheet is applied application-wide so every widget built by the tests is drawn with
    // it.
    qApp->setStyleSheet(styleSheet());
}

void TstShotsRecords::init()
{
    QString error;
    QVERIFY2(m_env.Reset(&error), qPrintable(error));
}

void TstShotsRecords::recordTable_data()
{
    // Three rows: plain, batch, and marked. Batch and marks are never set together.
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("marks"); // a row undone as mistaken, a row stored a moment ago
    QTest::addColumn<QString>("name");
    QTest::newRow("links") << false << false << QStringLiteral("records_table");
    QTest::newRow("batch") << true << false << QStringLiteral("records_table_batch");
    QTest::newRow("mistaken and new") << false << true << QStringLiteral("records_table_mistaken");
}

void TstShotsRecords::recordTable()
{
    QFETCH(bool, batch);
    QFETCH(bool, marks);
    QFETCH(QString, name);
    CRemoveDailyModel model;
    QList<ViolationRecord> records = sampleRecords();
    // In the marked run the second member is flagged mistaken and its count is cleared to zero.
    if (marks) {
        records[1].is_mistaken = true;
        records[1].violation_times = 0;
    }
    model.SetRecords({{kRoom1, records}, {kRoom2, {record("wxid_u2", kRoom2, 2, "发小程序")}}}, true);
    if (marks)
        model.MarkFresh({{"wxid_u2", kRoom2}}, std::numeric_limits<qint64>::max());
    // Expanding and inserting children are checked, so a member missing from the model fails the
    // test before any picture is taken.
    QVERIFY(model.SetExpanded("wxid_u1", kRoom1, true));
    QVERIFY(model.InsertChildren("wxid_u1", kRoom1,
                                 {record("wxid_u2", kRoom1, 1, "连带惩罚"), record("wxid_u3", kRoom1, 1, "连带惩罚")}));
    // `wxid_u6` leaves `kRoom1` on the simulated platform before the page is shown.
    QVERIFY(CSimAccess::Platform()->leave(kRoom1, {"wxid_u6"}));

    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    page.setStyleSheet(QStringLiteral("#page{background:#FFFFFF;}"));
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    CRemoveDailyDelegate *delegate = nullptr;
    CheckHeadView *header = nullptr;
    QTableView *table = makeRecordTable(&model, &delegate, &header);
    layout->addWidget(table);
    // The marked table also shows four links in the narrow width of a page listing all rooms.
    page.resize(marks ? 800 : 980, 16 + 40 + 62 * model.rowCount() + 20);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The delegate is told the width only after the window is shown, when the layout has given the
    // table its real size.
    delegate->SetTableWidth(table->width());
    // Row 0 is ticked and the header is refreshed only in batch mode.
    if (batch) {
        delegate->SetBatchMode(true);
        header->SetCheckBoxVisible(true);
        delegate->SetRowChecked(model.index(0, 0), true);
        header->RefreshHeadView(1);
    }
    QVERIFY(SaveScreenshot(&page, name));
    // `ChildrenNotShown` returns the names of listed children that are not visible, so an empty
    // list means all of them are on screen.
    QCOMPARE(ChildrenNotShown(&page, {"removeMemberRecordTable"}), QStringList());
}

void TstShotsRecords::detailPopup()
{
    // The page's popup: an arrow bubble 540 wide (triangle 10 x 6 near its left) around the list.
    ArrowWidget popup;
    popup.setStartPos(40);
    popup.setTriangleInfo(10, 6);
    auto *list = new CRemoveMsgTipList;
    list->setObjectName(QStringLiteral("removeMsgTipList"));
    popup.setCenterWidget(list);
    QList<ViolationRecord> records;
    const QStringList texts{"因【发二维码】被警告", "因【发二维码】被警告2次后踢出", "因【发链接】踢出失败(非群主群)"};
    // Each of the three records gets a distinct timestamp built from its index `i`, together with
    // its own reason text.
    for (int i = 0; i < texts.size(); ++i) {
        ViolationRecord r = record("wxid_u1", kRoom1);
        r.timestamp = QStringLiteral("2026120%1 1%2:30:0%1").arg(i + 1).arg(i);
        r.violation_reason = texts.at(i);
        records << r;
    }
    list->SetRecords(records);
    popup.resize(540, 140);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QVERIFY(SaveScreenshot(&popup, QStringLiteral("records_detail_popup")));
    // The list is expected to contain a child named `removeTableView` as well as itself.
    QCOMPARE(ChildrenNotShown(&popup, {"removeMsgTipList", "removeTableView"}), QStringList());
}

// The page with 45 records: the navigator under the table, and the history of a member with
// more violations than fit, open beside its count cell.
void TstShotsRecords::recordsPage()
{
    PunishmentMap rule;
    PunishmentCfg qr;
    qr.open = true;
    rule.insert(OnlyAddList, qr);
    QVERIFY(MgrFixture::addPlan(QStringLiteral("方案1"), {kRoom1}, rule));
    const QStringList reasons{QStringLiteral("发二维码"), QStringLiteral("发链接"), QStringLiteral("消息包含违规词语")};
    // There are 44 members with one record each, with reasons cycling by `i % 3`. Then `wxid_u2`
    // gets seven records, giving 45 members in all.
    for (int i = 0; i < 44; ++i) {
        QVERIFY(storeViolation(QStringLiteral("方案1"), QStringLiteral("wxid_m%1").arg(i),
                               QStringLiteral("成员%1").arg(i), reasons.at(i % reasons.size())));
    }
    for (int i = 0; i < 7; ++i)
        QVERIFY(storeViolation(QStringLiteral("方案1"), QStringLiteral("wxid_u2"), QStringLiteral("李四"),
                               reasons.at(i % reasons.size())));

    CAdvanceModeWidget page;
    page.resize(1200, 760);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy loaded(MgrFixture::mgr(), &CAdvanceChatRoomMgr::SgnGetPlansFinished);
    page.LoadCfg();
    auto *table = page.findChild<QTableView *>("removeMemberRecordTable");
    // The table is expected to settle at 20 rows, though 45 members are stored; the others stay
    // behind the page navigator.
    QVERIFY(MgrFixture::waitFor([&] { return table->model()->rowCount() == 20; }));
    QVERIFY(MgrFixture::settle());
    const QModelIndex count = table->model()->index(0, CRemoveDailyModel::ColCount);
    // The first row's count cell must belong to `wxid_u2`, the member with seven records, before
    // the mouse is moved over it.
    QCOMPARE(count.data(CRemoveDailyModel::MemberIdRole).toString(), QStringLiteral("wxid_u2"));
    QTest::mouseMove(table->viewport(), table->visualRect(count).center());
    auto *popup = page.findChild<ArrowWidget *>("detailPopup");
    // Hovering the count cell opens the detail popup; the test waits up to 5000 ms for it, then
    // 200 ms more for it to paint.
    QVERIFY(MgrFixture::waitFor([&] { return popup->isVisible(); }, 5000));
    QTest::qWait(200);
    QCOMPARE(ChildrenNotShown(&page, {"removeMemberRecordTable", "widget_page_nav"}), QStringList());

    // The popup is a window of its own, drawn over the page as a compositing desktop shows it.
    const QPoint origin = page.mapToGlobal(QPoint(0, 0));
    // The popup's frame geometry and position are used here, not its client origin, so a window
    // frame is included in the united box.
    const QRect area = QRect(origin, page.size()).united(popup->frameGeometry());
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(origin - area.topLeft(), page.grab());
    painter.drawPixmap(popup->pos() - area.topLeft(), popup->grab());
    painter.end();
    QVERIFY(!ScreenshotDetail::isBlank(image));
    QDir().mkpath(ScreenshotDetail::folder());
    QVERIFY(image.save(QDir(ScreenshotDetail::folder()).filePath(QStringLiteral("records_page.png"))));
}

void TstShotsRecords::batchKickDialog()
{
    CTipMsgDlg dlg;
    // The dialog is sized by its own constants, and the blacklist box is ticked before the picture
    // so the checked state shows.
    dlg.resize(CTipMsgDlg::kWidth, CTipMsgDlg::kHeight);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.findChild<QCheckBox *>("cBAddToBlack")->setChecked(true);
    QVERIFY(SaveScreenshot(&dlg, QStringLiteral("records_batch_kick_dialog")));
    QCOMPARE(ChildrenNotShown(&dlg, {"labelIcon", "labelTipTitle", "cBAddToBlack", "pbtnCancel", "pbOk"}),
             QStringList());
}

void TstShotsRecords::roomAssignment()
{
    QVERIFY(MgrFixture::addPlan("方案1", {kRoom1}));
    QWidget page;
    QVERIFY(showBackdrop(&page));
    auto *overlay = new CSetRoomWidget(&page);
    // Both `kRoom1` and `kRoom2` are selected though the plan holds only `kRoom1`, and the
    // auto-add box is ticked before the overlay is shown over the backdrop.
    overlay->SetMode(false);
    overlay->Init("方案1");
    overlay->UserListWidget()->SelectUsers({kRoom1, kRoom2});
    overlay->findChild<QCheckBox *>("checkBox_AutoAdd")->setChecked(true);
    overlay->ShowOver(&page);
    QVERIFY(SaveScreenshot(&page, QStringLiteral("room_assignment")));
    QCOMPARE(ChildrenNotShown(overlay, {"labelSchemeName", "labelSetTip", "roomListWidget", "checkBox_AutoAdd",
                                        "pbtnClose", "pbtnOk"}),
             QStringList());
}

void TstShotsRecords::roomAssignmentNoRoom()
{
    // `方案1` takes all three rooms before `方案2` is inserted. The expected children then include
    // `labelNoRoom` in place of `roomListWidget`.
    QVERIFY(MgrFixture::addPlan("方案1", {kRoom1, kRoom2, kRoom3}));
    MgrFixture::mgr()->InsertPlan("方案2");
    QVERIFY(MgrFixture::settle());
    QWidget page;
    QVERIFY(showBackdrop(&page));
    auto *overlay = new CSetRoomWidget(&page);
    // This case uses `SetMode(true)`, the opposite of the room assignment case.
    overlay->SetMode(true);
    overlay->Init("方案2");
    overlay->ShowOver(&page);
    QVERIFY(SaveScreenshot(&page, QStringLiteral("room_assignment_no_room")));
    QCOMPARE(ChildrenNotShown(overlay, {"labelSchemeName", "labelSetTip", "labelNoRoom", "checkBox_AutoAdd",
                                        "pbtnClose", "pbtnOk"}),
             QStringList());
}

void TstShotsRecords::inviteDialog()
{
    // The inviter leaves `kRoom1` before the dialog is built from that member and room.
    QVERIFY(CSimAccess::Platform()->leave(kRoom1, {"wxid_inviter"}));
    CDlgInviteRelation dlg(nullptr, "wxid_u1", kRoom1, "wxid_inviter", QString(), QString(), "1");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(SaveScreenshot(&dlg, QStringLiteral("invite_relation_dialog")));
    QCOMPARE(ChildrenNotShown(&dlg, {"treeWidget", "frameFoot", "btnCancel", "btnkick", "btnkickandblack"}),
             QStringList());
}

void TstShotsRecords::pageFilterOpen_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("name");
    // Each row names the object name of one filter combo box and the picture file for it.
    QTest::newRow("state") << "cBInGroup"
                           << "records_filter_state_open";
    QTest::newRow("reason") << "comboBoxReason"
                            << "records_filter_reason_open";
}

void TstShotsRecords::pageFilterOpen()
{
    QFETCH(QString, combo);
    QFETCH(QString, name);
    QVERIFY(seedRecords());
    CAdvanceModeWidget page;
    QVERIFY(showRecordsPage(&page));
    auto *box = page.findChild<QComboBox *>(combo);
    // The open list is a separate top-level window, so it is grabbed on its own and merged by
    // `saveWithPopup`; it is closed again after saving.
    box->showPopup();
    QWidget *popup = box->view()->window();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QVERIFY(saveWithPopup(&page, popup, name));
    box->hidePopup();
}

// Batch mode with every row ticked, after the owner's removal failed and u1 was removed.
void TstShotsRecords::pageBatchAfterFailedRemoval()
{
    QVERIFY(seedRecords());
    CAdvanceModeWidget page;
    QVERIFY(showRecordsPage(&page));
    // The manager's signal is emitted directly, as though a batch removal in `kRoom2` reported
    // `wxid_other` in its third list; `wxid_u1` then leaves the room.
    emit MgrFixture::mgr()->SgnBatchRemovalDone(kRoom2, {}, {QStringLiteral("wxid_other")});
    QVERIFY(CSimAccess::Platform()->leave(kRoom2, {"wxid_u1"}));
    // Batch mode is switched on before select-all, so the select-all box is there to click.
    QTest::mouseClick(page.findChild<QPushButton *>("pbtnBatchOperate"), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QCheckBox *>("cboxSelectAll"), Qt::LeftButton);
    QVERIFY(SaveScreenshot(&page, QStringLiteral("records_page_batch_failed")));
    QCOMPARE(ChildrenNotShown(&page, {"pbtnBatchOperate", "widgetBatchControl", "cBInGroup", "comboBoxReason"}),
             QStringList());
}

void TstShotsRecords::pageRenameDialog()
{
    QVERIFY(seedRecords());
    CAdvanceModeWidget page;
    QVERIFY(showRecordsPage(&page));
    bool saved = false;
    // The callback runs with the modal dialog opened by the rename button. It saves the picture,
    // then closes the dialog so the click can return.
    UiMgrEnv::CModalAnswer shoot([&](QWidget *dialog) {
        saved = saveWithPopup(&page, dialog, QStringLiteral("records_page_rename_dialog"));
        dialog->close();
    });
    QTest::mouseClick(page.findChild<QPushButton *>("pbtnEditSchemeName"), Qt::LeftButton);
    // `Seen()` confirms the dialog actually appeared; `saved` carries the save result out of the
    // callback.
    QVERIFY(shoot.Seen());
    QVERIFY(saved);
}

QTEST_MAIN(TstShotsRecords)
#include "tst_shots_records.moc"
