// Pictures of the host widgets and of the plan list and global settings pages.

#include "screenshot.h"

#include "host/widgets/arrowwidget.h"
#include "host/widgets/cfloatframe.h"
#include "host/widgets/cmaskclosewidget.h"
#include "host/widgets/cmessagebox.h"
#include "host/widgets/ctdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

class TstShotsWidgets : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxes_data();
    void messageBoxes();
    void maskOverlay();
    void arrowBubble();
};

void TstShotsWidgets::messageBoxes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("question") << int(CMessageBox::Question) << QStringLiteral("messagebox_question")
                              << QStringList{"labelTitle", "labelText", "pbtnYes", "pbtnNo", "pbtnTitleClose"};
    QTest::newRow("warning") << int(CMessageBox::Warning) << QStringLiteral("messagebox_warning")
                             << QStringList{"labelTitle", "labelText", "pbtnOk"};
    QTest::newRow("information") << int(CMessageBox::Information) << QStringLiteral("messagebox_information")
                                 << QStringList{"labelTitle", "labelText", "pbtnOk"};
}

void TstShotsWidgets::messageBoxes()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QStringList, children);
    const QString text = type == CMessageBox::Question
                             ? QStringLiteral("<p>您正在删除方案【%1】，删除成功后该方案违规记录会被同步清空，请谨慎操作。</p>")
                                   .arg(QStringLiteral("<b>方案1</b>").toHtmlEscaped())
                             : QStringLiteral("非群主或管理员，请联系群主或管理员操作。");
    CMessageBox box(CMessageBox::Type(type), QStringLiteral("确定要删除吗？"), text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(SaveScreenshot(&box, name));
    QCOMPARE(ChildrenNotShown(&box, children), QStringList());
}

void TstShotsWidgets::maskOverlay()
{
    QWidget page;
    page.resize(900, 600);
    page.setStyleSheet(QStringLiteral("background: #F7F8FA;"));
    auto *mask = new CMaskCloseWidget(&page);
    mask->setBodySize(QSize(480, 320));
    auto *layout = new QVBoxLayout(mask->body());
    auto *label = new QLabel(QStringLiteral("添加监控群"), mask->body());
    label->setObjectName(QStringLiteral("labelBodyTitle"));
    layout->addWidget(label, 0, Qt::AlignTop);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    mask->ShowOver(&page);
    QVERIFY(SaveScreenshot(&page, QStringLiteral("mask_overlay")));
    QCOMPARE(ChildrenNotShown(&page, {"CMaskCloseWidget", "widgetMaskBody", "labelBodyTitle"}), QStringList());
}

void TstShotsWidgets::arrowBubble()
{
    ArrowWidget bubble;
    bubble.setStartPos(60);
    bubble.setTriangleInfo(10, 6);
    bubble.setDirection(ArrowWidget::ArrowDown);
    bubble.setBackgroundColor(QColor(0x3E, 0x3E, 0x3E));
    bubble.setShadowVisible(false);
    auto *text = new QLabel(QStringLiteral("可同时开启多个惩罚措施，但不同\n的惩罚措施下的规则设置不可相同"));
    text->setObjectName(QStringLiteral("labelTip"));
    text->setStyleSheet(QStringLiteral("color:rgb(255, 255, 255); padding: 8px 12px;"));
    bubble.setCenterWidget(text);
    bubble.adjustSize();
    bubble.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubble));
    QVERIFY(SaveScreenshot(&bubble, QStringLiteral("arrow_bubble")));
    QCOMPARE(ChildrenNotShown(&bubble, {"labelTip"}), QStringList());
}

QTEST_MAIN(TstShotsWidgets)
#include "tst_shots_widgets.moc"
