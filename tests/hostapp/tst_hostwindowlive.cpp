// The window keeps up by itself: violations posted from the chat pane reach the records table
// and the statistics page without a refresh, and a poster's text is read and shown in the
// member's history.
#include "guiwindowfixture.h"
#include "testposters.h"

#include "ui/advance/removedailymodel.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace GuiWindowFixture;

namespace {

const QString kZhang = QStringLiteral("wxid_zhang");
const QString kWang = QStringLiteral("wxid_wang");
constexpr int kWait = 30000;

// The workbench's room with one plan on it: removal for "加微信", pictures read when asked.
QString writeScenario(const QTemporaryDir &tmp, bool ocr)
{
    QFile in(scenarioPath(QStringLiteral("gui_workbench.json")));
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject world = QJsonDocument::fromJson(in.readAll()).object();
    const QJsonObject remove{{"open", true}, {"keyword_open", true}, {"keywords", QStringLiteral("加微信")}};
    world.insert(QStringLiteral("plans"),
                 QJsonArray{QJsonObject{{"name", QStringLiteral("方案1")},
                                        {"room_wxids", kRoom},
                                        {"ocr", ocr ? 1 : 0},
                                        {"remove_and_notice", remove}}});
    const QString path = tmp.filePath(QStringLiteral("world.json"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(world).toJson()) <= 0)
        return QString();
    return path;
}

QString stackPage(QWidget *page, const char *stack)
{
    auto *widget = child<QStackedWidget>(page, stack);
    return widget && widget->currentWidget() ? widget->currentWidget()->objectName() : QString();
}

bool hasRow(QTableView *table, const QString &wxid)
{
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(CRemoveDailyModel::MemberIdRole).toString() == wxid)
            return true;
    }
    return false;
}

QString figure(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

// Every text the member's history shows, once the pointer rests on the count cell. A reload
// forgets the hovered cell, so the pointer comes back until the history is shown.
QString historyOf(QTableView *table, QWidget *popup, const QString &wxid, QElapsedTimer &sinceHover)
{
    if (!popup->isVisible()) {
        if (sinceHover.isValid() && sinceHover.elapsed() < 1000)
            return QString();
        QAbstractItemModel *model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex count = model->index(row, CRemoveDailyModel::ColCount);
            if (count.data(CRemoveDailyModel::MemberIdRole).toString() != wxid)
                continue;
            const QPoint off = table->visualRect(count.siblingAtColumn(0)).center();
            const QPoint on = table->visualRect(count).center();
            QTest::mouseMove(table->viewport(), off);
            QTest::mouseMove(table->viewport(), on);
            sinceHover.start();
            break;
        }
        if (!popup->isVisible())
            return QString();
    }
    QStringList texts;
    for (QAbstractItemView *view : popup->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
        }
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class TestHostWindowLive : public QObject
{
    Q_OBJECT
private slots:
    void violationsShowWithoutRefresh();
    void posterTextInHistory();
};

// The records table is open: 张三's forbidden word shows as a row. The statistics page is open:
// 王五's raises its figures. Back on the table, his row is there too. Nobody presses refresh.
void TestHostWindowLive::violationsShowWithoutRefresh()
{
    QTemporaryDir tmp;
    const QString world = writeScenario(tmp, false);
    QVERIFY(!world.isEmpty());
    Window w;
    QString error;
    QVERIFY2(w.start(tmp.filePath(QStringLiteral("data")), world, false, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(w.page(), "stackedWidgetAdvance"), QStringLiteral("adModepage"), kWait);
    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    QVERIFY(table);
    QVERIFY(!hasRow(table, kZhang));

    w.postText(kZhang, QStringLiteral("想进群的加微信 abc123"));
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kZhang), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(hasRow(table, kZhang), kWait);

    QTest::mouseClick(child<QPushButton>(w.page(), "pbtnStats"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(w.page(), "stackedWidgetAdvance"), QStringLiteral("statsPage"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(figure(w.page(), "labelStatsValueTotal"), QStringLiteral("1"), kWait);
    QCOMPARE(figure(w.page(), "labelStatsValueRemoved"), QStringLiteral("1"));

    w.postText(kWang, QStringLiteral("加微信领红包"));
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kWang), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(figure(w.page(), "labelStatsValueTotal"), QStringLiteral("2"), kWait);
    QCOMPARE(figure(w.page(), "labelStatsValueRemoved"), QStringLiteral("2"));

    QTest::mouseClick(child<QPushButton>(w.page(), "pbtnStatsBack"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(w.page(), "stackedWidgetAdvance"), QStringLiteral("adModepage"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(hasRow(table, kWang), kWait);
    QVERIFY(hasRow(table, kZhang));
}

// A poster saying "加微信" costs its poster his place; his history quotes the text read.
void TestHostWindowLive::posterTextInHistory()
{
    if (!qEnvironmentVariableIsSet("QKA_WINDOW_PICTURES"))
        QSKIP("reads a picture: run alone, as tst_hostwindowlive_pictures");
    QTemporaryDir tmp;
    const QString world = writeScenario(tmp, true);
    QVERIFY(!world.isEmpty());
    const QString poster = tmp.filePath(QStringLiteral("poster.png"));
    QVERIFY(TestPosters::Poster({QStringLiteral("加微信"), QStringLiteral("领红包")}).save(poster, "PNG"));
    Window w;
    QString error;
    QVERIFY2(w.start(tmp.filePath(QStringLiteral("data")), world, false, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(stackPage(w.page(), "stackedWidgetAdvance"), QStringLiteral("adModepage"), kWait);

    w.postPicture(kZhang, poster);
    QTRY_VERIFY_WITH_TIMEOUT(removedInJournal(w.session->Journal(), kZhang), 60000);
    // The record is stored after the removal is journaled.
    QTRY_COMPARE_WITH_TIMEOUT(w.records().size(), 1, kWait);

    auto *table = child<QTableView>(w.page(), "removeMemberRecordTable");
    QWidget *popup = child<QWidget>(w.page(), "detailPopup");
    QVERIFY(table && popup);
    QString history;
    QElapsedTimer sinceHover;
    QTRY_VERIFY_WITH_TIMEOUT(!(history = historyOf(table, popup, kZhang, sinceHover)).isEmpty(), kWait);
    QVERIFY2(history.contains(QStringLiteral("（图中文字：")), qPrintable(history));
    QVERIFY2(history.contains(QStringLiteral("红包")) || history.contains(QStringLiteral("微信")), qPrintable(history));
}

QTEST_MAIN(TestHostWindowLive)
#include "tst_hostwindowlive.moc"
