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
    const auto row = [](const char *name, const char *typed, const char *url) {
        QTest::newRow(name) << QString::fromUtf8(typed) << QString::fromUtf8(url);
    };

    row("bare host", " cloud.example.org ", "https://cloud.example.org/");
    row("https with a path", "https://host/remote.php/dav", "https://host/remote.php/dav");
    row("http to loopback", "http://127.0.0.1:5232/user/", "http://127.0.0.1:5232/user/");
    row("http to 127.8.9.10", "http://127.8.9.10/", "http://127.8.9.10/");
    row("http to ::1", "http://[::1]:8080", "http://[::1]:8080/");
    row("http to localhost", "http://LocalHost/dav", "http://localhost/dav");
    row("password removed", "https://alice:s3cret@host/dav?x=1#f", "https://host/dav?x=1");
    row("http to another host", "http://cloud.example.org/", "");
    row("http to 128.0.0.1", "http://128.0.0.1/", "");
    row("http to a name like localhost", "http://localhost.example.org/", "");
    row("other scheme", "ftp://host/", "");
    row("empty", "   ", "");
}

void TestPolicy::userInput()
{
    QFETCH(QString, typed);
    QFETCH(QString, url);

    const ServerAddress::Parsed parsed = ServerAddress::fromUserInput(typed);
    QCOMPARE(parsed.url.toString(), url);
    QCOMPARE(parsed.isValid(), !url.isEmpty());
    QVERIFY(!parsed.error.contains(QLatin1String("s3cret")));
    QCOMPARE(ServerAddress::forDisplay(parsed.url), url.section(u'?', 0, 0));
}

void TestPolicy::redirects_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");
    const auto row = [](const char *name, const char *from, const char *to, bool allowed) {
        QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(to) << allowed;
    };

    row("same host, other path", "https://a.org/", "https://a.org/dav/", true);
    row("to https elsewhere", "https://a.org/", "https://b.org/dav/", true);
    row("http loopback up to https", "http://127.0.0.1/", "https://a.org/", true);
    row("http loopback, same host", "http://127.0.0.1:1/", "http://127.0.0.1:2/", true);
    row("https down to http, same host", "https://127.0.0.1/", "http://127.0.0.1/", false);
    row("http to another loopback name", "http://localhost/", "http://127.0.0.1/", false);
    row("http to a remote host", "http://127.0.0.1/", "http://a.org/", false);
    row("other scheme", "https://a.org/", "file:///etc/passwd", false);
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

    const auto row = [](const char *name, const char *results, const char *delays) {
        QTest::newRow(name) << QString::fromUtf8(results) << QString::fromUtf8(delays);
    };

    row("doubling from 2 s", "o o o b o", "2 4 8 16 32");
    row("capped at 5 minutes", "o o o o o o o o o o o", "2 4 8 16 32 64 128 256 300 300 300");
    row("Retry-After when longer", "o b30 o b1", "2 30 8 16");
    row("Retry-After capped at an hour", "b86400", "3600");
    row("success resets", "o o o n o", "2 4 8 0 2");
    row("conflict is an answer", "o o c o", "2 4 0 2");
    row("wrong password stops", "o a o o", "2 - - -");
    row("new credentials resume", "a o new o o", "- - 2 4");
    row("untrusted certificate stops", "t b30", "- -");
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
        const std::optional<int> asked =
            result.size() > 1 ? std::optional(result.mid(1).toInt()) : std::nullopt;
        const QHash<QChar, SyncError> errors{{u'o', SyncError::offline("h")},
                                             {u'b', SyncError::busy(503, asked)},
                                             {u'a', SyncError::authFailed(401)},
                                             {u't', SyncError::tlsUntrusted("AA")},
                                             {u'c', SyncError::conflict()}};
        const SyncError error = errors.value(result[0]);
        const std::optional<int> delay = policy.next(error);
        got << (delay ? QString::number(*delay) : QStringLiteral("-"));
    }
    QCOMPARE(got.join(u' '), delays);
}

void TestPolicy::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<int>>("seconds");

    const auto row = [](const char *name, const char *value, std::optional<int> seconds) {
        QTest::newRow(name) << QByteArray(value) << seconds;
    };

    row("seconds", " 120 ", 120);
    row("too many digits", "99999999999999999999999", 3600);
    row("HTTP date", "Sun, 06 Nov 1994 08:50:07 GMT", 30);
    row("HTTP date in the past", "Sun, 06 Nov 1994 08:00:00 GMT", 0);
    row("negative", "-5", std::nullopt);
    row("garbage", "soon", std::nullopt);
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
