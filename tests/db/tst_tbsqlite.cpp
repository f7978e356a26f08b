/*
 * Exercises CTBSqlite, which owns one QSqlDatabase connection, against SQLite files in a single
 * temporary folder. Each test builds its own instance. initTestCase installs a message handler
 * that collects Qt warnings for the whole run, and init empties that list, so a test can require
 * that opening and closing made Qt warn about nothing. The tests cover creating folders on open,
 * refusing paths that hold no database without harming them, binding named values, reporting
 * errors, looking up tables, two instances on one file, and removing connections on close and
 * destruction.
 */
#include "host/tbsqlite.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Collects Qt warnings so a test can prove that closing leaves no connection behind noisily.
QStringList g_warnings;
// Holds the handler that was active before initTestCase. recordWarnings passes every message on to
// it so output still appears, and cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Only warnings are kept; other message types pass through unrecorded.
    if (type == QtWarningMsg)
        g_warnings.append(text);
    g_previousHandler(type, context, text);
}

// Lists registered connections whose names contain CTBSqlite. Tests compare this list before and
// after to show that an instance leaves nothing registered, which relies on the class putting that
// text in its connection names.
QStringList ownConnections()
{
    return QSqlDatabase::connectionNames().filter(QStringLiteral("CTBSqlite"));
}
}

class TstTbSqlite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openCreatesFolderAndFile();
    void openRefusesWhatIsNoDatabase_data();
    void openRefusesWhatIsNoDatabase();
    void boundValuesAreStoredLiterally();
    void selectReportsFailures();
    void existTable();
    void twoInstancesOnOneFile();
    void closeRemovesTheConnectionQuietly();
    void closedInstanceRefusesStatements();

private:
    QTemporaryDir m_dir;
};

void TstTbSqlite::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Installed once for the whole run, not per test, so the handler saved here is the real
    // previous one.
    g_previousHandler = qInstallMessageHandler(recordWarnings);
}

void TstTbSqlite::init()
{
    g_warnings.clear();
}

void TstTbSqlite::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void TstTbSqlite::openCreatesFolderAndFile()
{
    // The file sits three missing folders deep, so Open must create the whole chain before the
    // file.
    const QString path = m_dir.filePath(QStringLiteral("a/b/c/test.db"));
    CTBSqlite db;
    QVERIFY(!db.IsOpen());
    QVERIFY2(db.Open(path), qPrintable(db.LastError()));
    QVERIFY(db.IsOpen());
    QCOMPARE(db.Path(), path);
    QVERIFY(db.GetDB().isOpen());
    // The file is checked only after a statement has run, so the test holds whether the file
    // appears on open or on first write.
    QVERIFY(db.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
    QVERIFY(QFile::exists(path));
}

void TstTbSqlite::openRefusesWhatIsNoDatabase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: make a folder of that name
    QTest::newRow("folder") << QStringLiteral("folder.db") << QByteArray();
    QTest::newRow("text file") << QStringLiteral("notes.db")
                               << QByteArray("These are notes, not a database. They must survive.\n").repeated(200);
}

void TstTbSqlite::openRefusesWhatIsNoDatabase()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(name);
    // A null QByteArray marks the folder row; the text row's content is never null.
    if (content.isNull()) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const QStringList before = ownConnections();
    CTBSqlite db;
    // Both rows must fail, leave the instance closed with an error text, refuse later statements
    // and keep no registered connection.
    QVERIFY(!db.Open(path));
    QVERIFY(!db.IsOpen());
    QVERIFY(!db.LastError().isEmpty());
    QVERIFY(!db.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
    QCOMPARE(ownConnections(), before); // a failed open keeps no connection

    // The text file must come back byte for byte, so a failed open may not overwrite or truncate
    // it.
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

void TstTbSqlite::boundValuesAreStoredLiterally()
{
    CTBSqlite db;
    QVERIFY(db.Open(m_dir.filePath(QStringLiteral("bound.db"))));
    QVERIFY(db.NoSelect(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, n INT)")));

    // Text shaped like SQL: if values were spliced into the statement instead of bound, this would
    // close the string and drop the table.
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    // The n key lacks its colon, yet 7 is expected back below, so NoSelect must bind a name given
    // with or without the leading colon.
    QVERIFY(db.NoSelect(QStringLiteral("INSERT INTO t(name, n) VALUES(:name, :n)"),
                        {{QStringLiteral(":name"), hostile}, {QStringLiteral("n"), 7}}));
    // Non-ASCII text and a lone quote must round-trip unchanged as well.
    QVERIFY(db.NoSelect(QStringLiteral("INSERT INTO t(name, n) VALUES(:name, :n)"),
                        {{QStringLiteral(":name"), QStringLiteral("群成员 O'Brien")}, {QStringLiteral(":n"), 8}}));

    bool ok = false;
    const QList<QSqlRecord> rows =
        db.Select(QStringLiteral("SELECT name, n FROM t WHERE name = :name"), {{QStringLiteral(":name"), hostile}}, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    // Rows come back as QSqlRecord with the SELECT's column names, so fields can be read by
    // position or by name.
    QCOMPARE(rows.first().fieldName(0), QStringLiteral("name"));
    QCOMPARE(rows.first().value(0).toString(), hostile);
    QCOMPARE(rows.first().value(1).toInt(), 7);

    const QList<QSqlRecord> all = db.Select(QStringLiteral("SELECT name FROM t ORDER BY id"));
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(1).value(QStringLiteral("name")).toString(), QStringLiteral("群成员 O'Brien"));
}

void TstTbSqlite::selectReportsFailures()
{
    CTBSqlite db;
    QVERIFY(db.Open(m_dir.filePath(QStringLiteral("fail.db"))));
    bool ok = true;
    // ok starts true so the test proves Select sets it to false; the returned list is empty on
    // failure.
    QVERIFY(db.Select(QStringLiteral("SELECT * FROM missing_table"), QVariantMap(), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(db.LastError().contains(QStringLiteral("missing_table")));
    // SQLite gives the generic error code 1 for an unknown table, and LastErrorCode returns it as
    // text.
    QCOMPARE(db.LastErrorCode(), QStringLiteral("1"));

    QVERIFY(!db.NoSelect(QStringLiteral("THIS IS NOT SQL")));
    QVERIFY(!db.LastError().isEmpty());
    // A later success clears the error.
    QVERIFY(db.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
    QVERIFY(db.LastError().isEmpty());
}

void TstTbSqlite::existTable()
{
    CTBSqlite db;
    QVERIFY(db.Open(m_dir.filePath(QStringLiteral("exist.db"))));
    QVERIFY(!db.IsExistTable(QStringLiteral("t")));
    QVERIFY(db.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
    QVERIFY(db.NoSelect(QStringLiteral("CREATE INDEX t_index ON t(a)")));
    QVERIFY(db.IsExistTable(QStringLiteral("t")));
    QVERIFY(!db.IsExistTable(QStringLiteral("t_index"))); // an index is no table
    // Quoted names must be matched literally: neither an unbalanced quote nor an always-true
    // condition may report a table.
    QVERIFY(!db.IsExistTable(QStringLiteral("T'")));
    QVERIFY(!db.IsExistTable(QStringLiteral("x' OR '1'='1")));
}

void TstTbSqlite::twoInstancesOnOneFile()
{
    const QString path = m_dir.filePath(QStringLiteral("shared.db"));
    CTBSqlite first;
    CTBSqlite second;
    QVERIFY(first.Open(path));
    QVERIFY(second.Open(path));
    // QSqlDatabase keeps connections in one process-wide registry keyed by name, so each instance
    // needs its own name.
    QVERIFY(first.GetDB().connectionName() != second.GetDB().connectionName());

    QVERIFY(first.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
    QVERIFY(first.NoSelect(QStringLiteral("INSERT INTO t VALUES(:a)"), {{QStringLiteral(":a"), 5}}));
    first.Close();
    QVERIFY(!first.IsOpen());

    // A row written through first is read through second after first has closed.
    const QList<QSqlRecord> rows = second.Select(QStringLiteral("SELECT a FROM t"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toInt(), 5);
}

void TstTbSqlite::closeRemovesTheConnectionQuietly()
{
    const QStringList before = ownConnections();
    {
        CTBSqlite db;
        QVERIFY(db.Open(m_dir.filePath(QStringLiteral("quiet1.db"))));
        QVERIFY(db.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
        QCOMPARE(db.Select(QStringLiteral("SELECT a FROM t")).size(), 0);
        QCOMPARE(ownConnections().size(), before.size() + 1);
        // Opening another file replaces the connection.
        QVERIFY(db.Open(m_dir.filePath(QStringLiteral("quiet2.db"))));
        QCOMPARE(ownConnections().size(), before.size() + 1);
        db.Close();
        // Close unregisters the connection at once, not only at destruction.
        QCOMPARE(ownConnections(), before);
        db.Close(); // twice is harmless
        // Reopening quiet1 finds the table made earlier, so neither Close nor the replacing Open
        // discards file data.
        QVERIFY(db.Open(m_dir.filePath(QStringLiteral("quiet1.db"))));
        QVERIFY(db.IsExistTable(QStringLiteral("t")));
    } // destroyed while open
    // Destroying an instance that is still open also unregisters its connection.
    QCOMPARE(ownConnections(), before);
    // Qt warns when a connection is removed while a QSqlDatabase handle or query still uses it,
    // and those warnings name QSqlDatabase, so none may appear.
    QVERIFY2(g_warnings.filter(QStringLiteral("QSqlDatabase")).isEmpty(), qPrintable(g_warnings.join('\n')));
}

void TstTbSqlite::closedInstanceRefusesStatements()
{
    CTBSqlite db;
    // A fresh instance holds no valid connection until Open succeeds.
    QVERIFY(!db.GetDB().isValid());
    QVERIFY(!db.NoSelect(QStringLiteral("CREATE TABLE t(a INT)")));
    QVERIFY(!db.LastError().isEmpty());
    bool ok = true;
    QVERIFY(db.Select(QStringLiteral("SELECT 1"), QVariantMap(), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!db.IsExistTable(QStringLiteral("t")));
    // An empty path is refused, and like every call above it must not make Qt warn.
    QVERIFY(!db.Open(QString()));
    QVERIFY(g_warnings.isEmpty());
}

// A QCoreApplication is enough, since nothing here draws.
QTEST_GUILESS_MAIN(TstTbSqlite)
#include "tst_tbsqlite.moc"
