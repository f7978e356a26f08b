// The host's HTTP pieces: reply deciphering, JSON readers, per-account server settings,
// requests handed over from another thread.
#include "model/modelmetatypes.h"
#include "host/hoststorage.h"
#include "host/ihttptask.h"
#include "host/qkabasic.h"
#include "host/serversettings.h"
#include "host/sim/simplatform.h"
#include "host/replycipher.h"
#include "host/sim/simaccess.h"
#include "httpfixture.h"
#include "httpwait.h"
#include "http/roomremovememberhttpmgr.h"
#include "server/servercrypto.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <thread>

using namespace HttpFixture;

class TestHttpHost : public QObject
{
    Q_OBJECT

private:
    // Fixture set up once in initTestCase; every later slot takes its base URL, credentials and
    // data directory from it, so a failed SetUp stops the whole run.
    CServerEnv m_env;

private slots:
    void initTestCase()
    {
        // Registered before the fixture starts, so every later slot runs with the model types
        // already known.
        RegisterModelMetaTypes();
        QString error;
        QVERIFY2(m_env.SetUp(&error), qPrintable(error));
    }

    // Release ends the manager singleton that the slots reached through Instance().
    void cleanupTestCase() { RoomRemoveMemberHttpMgr::Release(); }

    void decipher_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("plain");

        // A fresh random 32-byte key per run; all rows below share this key and the one sealed
        // text built from it.
        const QByteArray key = CServerCrypto::RandomBytes(32);
        const QByteArray plain = QByteArrayLiteral("{\"errcode\":0,\"message\":\"好\"}");
        const QByteArray sealed = CServerCrypto::Seal(key, plain);
        QByteArray raw = QByteArray::fromBase64(sealed);
        // Flips the lowest bit of byte 14 of the decoded sealed bytes. The result is still valid
        // base64 of the same length, so only the content check can turn it down.
        raw[14] = char(raw[14] ^ 0x01);
        const QString tampered = QString::fromLatin1(raw.toBase64());

        // Only this row is expected to open. Every failure row expects an empty string, which the
        // empty-plain-text row also gives, so an empty result alone cannot tell failure from an
        // empty payload.
        QTest::newRow("sealed") << QString::fromLatin1(sealed) << key << QString::fromUtf8(plain);
        QTest::newRow("empty plain text") << QString::fromLatin1(CServerCrypto::Seal(key, QByteArray())) << key << "";
        QTest::newRow("other key") << QString::fromLatin1(sealed) << CServerCrypto::RandomBytes(32) << "";
        QTest::newRow("tampered") << tampered << key << "";
        // Keeps the first 20 decoded bytes and encodes them again, giving well-formed base64 that
        // is too short.
        QTest::newRow("cut short") << QString::fromLatin1(QByteArray::fromBase64(sealed).left(20).toBase64()) << key << "";
        QTest::newRow("not base64") << "%%%not base64%%%" << key << "";
        // A 16-byte prefix of the correct key must not open the text.
        QTest::newRow("short key") << QString::fromLatin1(sealed) << key.left(16) << "";
        QTest::newRow("empty") << "" << key << "";
    }

    void decipher()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, key);
        QFETCH(QString, plain);
        // The expected text is decoded as UTF-8, so the non-Latin character in the payload must
        // come through Open unchanged.
        QCOMPARE(QKaUtils::CReplyCipher::Open(text, key), plain);
    }

    void jsonReaders_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<QString>("asText");
        QTest::newRow("int") << QJsonValue(42) << 42 << "42";
        // 1e15 does not fit in an int, so the int reader yields 0, while the text reader writes
        // the whole number with no exponent.
        QTest::newRow("large id") << QJsonValue(1e15) << 0 << "1000000000000000";
        QTest::newRow("negative") << QJsonValue(-3) << -3 << "-3";
        // Not a whole number: the int reader gives 0 and the text reader keeps 2.5.
        QTest::newRow("fraction") << QJsonValue(2.5) << 0 << "2.5";
        // Numeric text is read as an int once the surrounding blanks are ignored, but the text
        // reader returns the string untouched, blanks included.
        QTest::newRow("decimal text") << QJsonValue(" 17 ") << 17 << " 17 ";
        QTest::newRow("other text") << QJsonValue("x1") << 0 << "x1";
        // A bool reads as 1 and as the word true; null and object values below read as 0 and an
        // empty string.
        QTest::newRow("bool") << QJsonValue(true) << 1 << "true";
        QTest::newRow("null") << QJsonValue() << 0 << "";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << 0 << "";
    }

    void jsonReaders()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, asInt);
        QFETCH(QString, asText);
        const QJsonObject obj{{"k", value}};
        QCOMPARE(IHttpTask::GetIntFromJsonObj(obj, "k"), asInt);
        QCOMPARE(IHttpTask::GetStringFromJsonObj(obj, "k"), asText);
        // A missing key gives 0 and a null QString, the same as a JSON null.
        QCOMPARE(IHttpTask::GetIntFromJsonObj(obj, "missing"), 0);
        QCOMPARE(IHttpTask::GetStringFromJsonObj(obj, "missing"), QString());
    }

    void settingsAreChecked_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("key");
        // 64 hex digits (32 bytes) is the key the rows use when the key is not the thing under
        // test; the last two rows break it by length (62) and by a non-hex digit.
        const QString key(64, QLatin1Char('a'));
        QTest::newRow("no scheme") << "127.0.0.1:8080" << "t" << key;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << "t" << key;
        QTest::newRow("no host") << "http://" << "t" << key;
        QTest::newRow("query") << "http://h/?a=1" << "t" << key;
        QTest::newRow("user info") << "http://u:p@h/" << "t" << key;
        QTest::newRow("empty token") << "http://h" << "" << key;
        // A token holding CR LF followed by a further header line must be refused.
        QTest::newRow("token with line break") << "http://h" << "t\r\nX-Evil: 1" << key;
        QTest::newRow("short key") << "http://h" << "t" << key.left(62);
        QTest::newRow("key not hex") << "http://h" << "t" << QString(64, QLatin1Char('g'));
    }

    void settingsAreChecked()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, key);
        // Snapshot of the stored settings for the account. It is compared after the refused save
        // to show the earlier token was kept.
        const CServerSettings before = CServerSettings::Load(kAccount);
        QString error;
        QVERIFY(!CHttpMgr::SetServerSettings(url, token, key, &error));
        QVERIFY(!error.isEmpty());
        // Every row but two uses the one-letter token "t", which could appear in any message by
        // chance. The no-echo check therefore runs only for longer tokens, here the line-break
        // row.
        if (token.size() > 1)
            QVERIFY(!error.contains(token)); // values are not echoed
        // Nothing was lost.
        QCOMPARE(CServerSettings::Load(kAccount).Token(), before.Token());
    }

    void settingsFileIsPrivateAndSecretsStayInIt()
    {
        const QString path = CServerSettings::FilePath(kAccount);
        QVERIFY(QFile::exists(path));
        // QFile::permissions reports both Owner and User flags, and the User ones mirror the owner
        // for the current process. They are masked out, so this asserts owner read/write and
        // nothing for group or others.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Saving again over an existing file keeps it private.
        QString error;
        // Saved with a trailing slash; the load below expects the base URL back without it.
        QVERIFY(CHttpMgr::SetServerSettings(m_env.BaseUrl() + "/", m_env.Credentials().token, m_env.Credentials().key,
                                            &error));
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        const CServerSettings loaded = CServerSettings::Load(kAccount);
        QCOMPARE(loaded.BaseUrl().toString(), m_env.BaseUrl());
        QCOMPARE(loaded.Token(), m_env.Credentials().token);
        // Key() holds raw bytes, so it is compared as lower-case hex against the credential text,
        // also lower-cased.
        QCOMPARE(loaded.Key().toHex(), m_env.Credentials().key.toLatin1().toLower());

        // A few requests, then look for the secrets in every file the host wrote.
        int calls = 0;
        // A failed list adds 100, so the total of 2 checked below is reached only when the list
        // succeeds and the add handler runs once; the add handler counts whatever its code.
        RoomRemoveMemberHttpMgr::Instance()->GetPlanList(
            [&calls](int code, const QList<CPlanViolationCfg> &, const QString &) { calls += code == 0 ? 1 : 100; });
        RoomRemoveMemberHttpMgr::Instance()->AddPlan(CPlanViolationCfg(), [&calls](int, const CPlanViolationCfg &,
                                                                                    const QString &) { ++calls; });
        QVERIFY(HttpWait::Idle(RoomRemoveMemberHttpMgr::Instance()));
        QCOMPARE(calls, 2);
        // Walks every file under the data root recursively. The settings file is skipped because
        // it is expected to hold the secrets.
        QDirIterator it(m_env.DataRoot(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString file = it.next();
            if (file == path)
                continue;
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray data = f.readAll();
            ++files;
            QVERIFY2(!data.contains(m_env.Credentials().token.toLatin1()), qPrintable(file));
            // Both sides are lower-cased so the hex key is found in either letter case.
            QVERIFY2(!data.toLower().contains(m_env.Credentials().key.toLatin1().toLower()), qPrintable(file));
        }
        // Keeps the loop from passing with nothing checked over an empty directory.
        QVERIFY(files > 0); // the logs at least
    }

    void noAccountNoSettings()
    {
        // With no account logged in, saving must fail and no settings are visible. Logging the
        // admin back in brings the account's stored settings back and leaves the fixture logged in
        // for the slots after this one.
        CSimAccess::Platform()->logout();
        QString error;
        QVERIFY(!CHttpMgr::SetServerSettings(m_env.BaseUrl(), "t", QString(64, QLatin1Char('a')), &error));
        QVERIFY(!CHttpMgr::HasServerSettings());
        QVERIFY(m_env.LoginAdmin(&error));
        QVERIFY(CHttpMgr::HasServerSettings());
    }

    // A task driven without a reply still answers once (the queue never does this itself).
    void missingReplyReachesTheHandler()
    {
        int calls = 0;
        int code = 0;
        QString message = QStringLiteral("unset");
        // The lambdas use the comma operator to count the call and keep the last code and message
        // in one statement.
        CGetPlanList list([&](int c, const QList<CPlanViolationCfg> &, const QString &m) { ++calls, code = c, message = m; });
        // A null reply stands for a request that never got an answer; the handler still runs
        // exactly once, with code -1 and a fixed message.
        list.HandleReply(nullptr);
        QCOMPARE(calls, 1);
        QCOMPARE(code, -1);
        QCOMPARE(message, QStringLiteral("访问出错"));

        // Modify answers a null reply with an empty message, unlike the list's fixed error text.
        CModifyPlan modify(QString(), [&](int c, const QString &, const QString &m) { ++calls, code = c, message = m; });
        modify.HandleReply(nullptr);
        QCOMPARE(calls, 2);
        QCOMPARE(message, QString());

        CAddPlan add(CPlanViolationCfg(), [&](int c, const CPlanViolationCfg &, const QString &) { ++calls, code = c; });
        add.HandleReply(nullptr);
        CGetConfigInfo config([&](int c, const GlobalSetting &) { ++calls, code = c; });
        config.HandleReply(nullptr);
        QCOMPARE(calls, 4);
        QCOMPARE(code, -1);

        // A task whose handler is null must take a null reply without calling anything.
        CDeletePlan noHandler(0, nullptr); // nothing to call
        noHandler.HandleReply(nullptr);
    }

    void requestFromAnotherThreadIsAnsweredOnTheQueuesThread()
    {
        RoomRemoveMemberHttpMgr *mgr = RoomRemoveMemberHttpMgr::Instance();
        QThread *handlerThread = nullptr;
        int calls = 0;
        int code = -2;
        // The request is issued from a plain std::thread that has no Qt event loop.
        std::thread worker([&] {
            mgr->GetPlanList([&](int c, const QList<CPlanViolationCfg> &, const QString &) {
                ++calls;
                code = c;
                handlerThread = QThread::currentThread();
            });
        });
        // The join only ensures the request was queued; the handler has not run yet.
        worker.join();
        // QTRY_COMPARE spins this thread's event loop until the handler runs, because that is the
        // thread the queue delivers on.
        QTRY_COMPARE(calls, 1);
        QVERIFY(HttpWait::Idle(mgr));
        // Checked again once the queue is idle, to catch a second delivery of the same answer.
        QCOMPARE(calls, 1);
        QCOMPARE(code, 0);
        // The handler ran on the test's own thread, not on the worker that made the request.
        QCOMPARE(handlerThread, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestHttpHost)
#include "tst_httphost.moc"
