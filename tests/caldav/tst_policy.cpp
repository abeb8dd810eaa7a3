// What addresses and redirects Lorvane accepts, and when it tries a server again.
#include "caldav/RetryPolicy.h"
#include "caldav/ServerAddress.h"

#include <QTest>

class TestPolicy : public QObject
{
    Q_OBJECT

private slots:
    void userInput_data();
    void userInput();
    void redirects_data();
    void redirects();
    void backoff_data();
    void backoff();
    void retryAfter_data();
    void retryAfter();
};

void TestPolicy::userInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url"); // empty when refused
    QTest::addColumn<QString>("display");

    QTest::newRow("bare host") << " cloud.example.org "
                               << "https://cloud.example.org/"
                               << "https://cloud.example.org/";
    QTest::newRow("https with a path") << "https://host/remote.php/dav"
                                       << "https://host/remote.php/dav"
                                       << "https://host/remote.php/dav";
    QTest::newRow("http to loopback") << "http://127.0.0.1:5232/user/tasks/"
                                      << "http://127.0.0.1:5232/user/tasks/"
                                      << "http://127.0.0.1:5232/user/tasks/";
    QTest::newRow("http to 127.8.9.10") << "http://127.8.9.10/"
                                        << "http://127.8.9.10/"
                                        << "http://127.8.9.10/";
    QTest::newRow("http to ::1") << "http://[::1]:8080"
                                 << "http://[::1]:8080/"
                                 << "http://[::1]:8080/";
    QTest::newRow("http to localhost") << "http://LocalHost/dav"
                                       << "http://localhost/dav"
                                       << "http://localhost/dav";
    QTest::newRow("password removed") << "https://alice:s3cret@host/dav?x=1#f"
                                      << "https://host/dav?x=1"
                                      << "https://host/dav";
    QTest::newRow("http to another host") << "http://cloud.example.org/"
                                          << ""
                                          << "";
    QTest::newRow("http to 128.0.0.1") << "http://128.0.0.1/"
                                       << ""
                                       << "";
    QTest::newRow("http to a name like localhost") << "http://localhost.example.org/"
                                                   << ""
                                                   << "";
    QTest::newRow("other scheme") << "ftp://host/"
                                  << ""
                                  << "";
    QTest::newRow("empty") << "   "
                           << ""
                           << "";
}

void TestPolicy::userInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, url);
    QFETCH(QString, display);

    const ServerAddress::Parsed parsed = ServerAddress::fromUserInput(typed);
    QCOMPARE(parsed.url.toString(), url);
    QCOMPARE(parsed.isValid(), !url.isEmpty());
    QCOMPARE(parsed.error.isEmpty(), !url.isEmpty());
    QVERIFY(!parsed.error.contains(QLatin1String("s3cret")));
    if (parsed.isValid())
        QCOMPARE(ServerAddress::forDisplay(parsed.url), display);
}

void TestPolicy::redirects_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("same host, other path") << "https://a.org/"
                                           << "https://a.org/dav/" << true;
    QTest::newRow("to https elsewhere") << "https://a.org/"
                                        << "https://b.org/dav/" << true;
    QTest::newRow("http loopback up to https") << "http://127.0.0.1/"
                                               << "https://a.org/" << true;
    QTest::newRow("http loopback, same host") << "http://127.0.0.1:1/"
                                              << "http://127.0.0.1:2/" << true;
    QTest::newRow("https down to http, same host") << "https://127.0.0.1/"
                                                   << "http://127.0.0.1/" << false;
    QTest::newRow("http to another loopback name") << "http://localhost/"
                                                   << "http://127.0.0.1/" << false;
    QTest::newRow("http to a remote host") << "http://127.0.0.1/"
                                           << "http://a.org/" << false;
    QTest::newRow("other scheme") << "https://a.org/"
                                  << "file:///etc/passwd" << false;
}

void TestPolicy::redirects()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);

    QCOMPARE(ServerAddress::isRedirectAllowed(QUrl(from), QUrl(to)), allowed);
}

void TestPolicy::backoff_data()
{
    // Results one after another: o offline, b busy, bN busy with Retry-After N, a wrong
    // password, t untrusted certificate, c conflict, n success; "new" changes the credentials.
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("delays"); // "-" where retries are stopped

    QTest::newRow("doubling from 2 s") << "o o o b o"
                                       << "2 4 8 16 32";
    QTest::newRow("capped at 5 minutes") << "o o o o o o o o o o o o"
                                         << "2 4 8 16 32 64 128 256 "
                                            "300 300 300 300";
    QTest::newRow("Retry-After when longer") << "o b30 o b1"
                                             << "2 30 8 16";
    QTest::newRow("Retry-After capped at an hour") << "b86400"
                                                   << "3600";
    QTest::newRow("success resets") << "o o o n o"
                                    << "2 4 8 0 2";
    QTest::newRow("conflict is an answer") << "o o c o"
                                           << "2 4 0 2";
    QTest::newRow("wrong password stops") << "o a o o"
                                          << "2 - - -";
    QTest::newRow("new credentials resume") << "a o new o o"
                                            << "- - 2 4";
    QTest::newRow("untrusted certificate stops") << "t b30"
                                                 << "- -";
}

void TestPolicy::backoff()
{
    QFETCH(QString, results);
    QFETCH(QString, delays);

    RetryPolicy policy;
    QStringList got;
    for (const QString &result : results.split(u' ')) {
        if (result == QLatin1String("new")) {
            policy.credentialsChanged();
            continue;
        }
        SyncError error;
        switch (result[0].toLatin1()) {
        case 'o':
            error = SyncError::offline(QStringLiteral("h"));
            break;
        case 'b':
            error = SyncError::busy(503, result.size() > 1 ? std::optional(result.mid(1).toInt())
                                                           : std::nullopt);
            break;
        case 'a':
            error = SyncError::authFailed(401);
            break;
        case 't':
            error = SyncError::tlsUntrusted(QStringLiteral("AA"));
            break;
        case 'c':
            error = SyncError::conflict();
            break;
        }
        const std::optional<int> delay = policy.next(error);
        got << (delay ? QString::number(*delay) : QStringLiteral("-"));
    }
    QCOMPARE(got.join(u' '), delays);
}

void TestPolicy::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<int>>("seconds");

    QTest::newRow("seconds") << QByteArray(" 120 ") << std::optional(120);
    QTest::newRow("too many digits")
        << QByteArray("99999999999999999999999") << std::optional(3600);
    QTest::newRow("HTTP date") << QByteArray("Sun, 06 Nov 1994 08:50:07 GMT") << std::optional(30);
    QTest::newRow("HTTP date in the past")
        << QByteArray("Sun, 06 Nov 1994 08:00:00 GMT") << std::optional(0);
    QTest::newRow("negative") << QByteArray("-5") << std::optional<int>();
    QTest::newRow("garbage") << QByteArray("soon") << std::optional<int>();
    QTest::newRow("absent") << QByteArray() << std::optional<int>();
}

void TestPolicy::retryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(std::optional<int>, seconds);

    const QDateTime now(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    QCOMPARE(RetryPolicy::parseRetryAfter(value, now), seconds);
}

QTEST_GUILESS_MAIN(TestPolicy)
#include "tst_policy.moc"
