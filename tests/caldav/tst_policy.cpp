// What addresses and redirects Lorvane accepts, and when it tries a server again.
#include "caldav/RetryPolicy.h"
#include "caldav/ServerAddress.h"

#include <QTest>

class TestPolicy : public QObject
{
    Q_OBJECT

    static QString cell(const char *text) { return QString::fromUtf8(text); }
    template <typename T> static T cell(T value) { return value; }
    template <typename... Cells> static void row(const char *name, Cells... cells)
    {
        (QTest::newRow(name) << ... << cell(cells));
    }

private slots:
    void userInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url"); // empty when refused
        row("bare host", " cloud.example.org ", "https://cloud.example.org/");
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
    void userInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, url);
        const ServerAddress::Parsed parsed = ServerAddress::fromUserInput(typed);
        QCOMPARE(parsed.url.toString(), url);
        QCOMPARE(parsed.isValid(), !url.isEmpty());
        QVERIFY(!parsed.error.contains(QLatin1String("s3cret")));
        QCOMPARE(ServerAddress::forDisplay(parsed.url), url.section(u'?', 0, 0));
    }

    // Whether a redirect is followed, and with the password ('+') or without it ('-').
    void redirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("followed"); // empty when refused
        row("same host, other path", "https://a.org/", "https://a.org/dav/", "+");
        row("to https elsewhere", "https://a.org/", "https://b.org/dav/", "-");
        row("to https below the host", "https://icloud.com/", "https://caldav.icloud.com/", "+");
        row("to a host that only ends alike", "https://a.org/", "https://evila.org/", "-");
        row("to a host above", "https://dav.a.org/", "https://a.org/", "-");
        row("same host, other port", "https://a.org/", "https://a.org:8443/", "+");
        row("http loopback up to https", "http://127.0.0.1/", "https://a.org/", "-");
        row("http loopback, same host", "http://127.0.0.1:1/", "http://127.0.0.1:2/", "-");
        row("https down to http, same host", "https://127.0.0.1/", "http://127.0.0.1/", "");
        row("http to another loopback name", "http://localhost/", "http://127.0.0.1/", "");
        row("http to a remote host", "http://127.0.0.1/", "http://a.org/", "");
        row("other scheme", "https://a.org/", "file:///etc/passwd", "");
    }
    void redirects()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, followed);
        QCOMPARE(ServerAddress::isRedirectAllowed(QUrl(from), QUrl(to)), !followed.isEmpty());
        if (!followed.isEmpty())
            QCOMPARE(ServerAddress::keepsCredentials(QUrl(from), QUrl(to)), followed == "+");
    }

    // Results one after another: o offline, b busy, bN busy with Retry-After N, a wrong
    // password, t untrusted certificate, c conflict, n success; "new" changes the credentials.
    void backoff_data()
    {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("delays"); // "-" where retries are stopped
        row("doubling from 2 s to 5 minutes", "o o o b o o o o o o o",
            "2 4 8 16 32 64 128 256 300 300 300");
        row("Retry-After when longer", "o b30 o b1", "2 30 8 16");
        row("Retry-After capped at an hour", "b86400", "3600");
        row("success and conflict reset", "o o o n o o c o", "2 4 8 0 2 4 0 2");
        row("wrong password stops, new credentials resume", "o a o new o o", "2 - - 2 4");
        row("untrusted certificate stops", "t b30", "- -");
    }
    void backoff()
    {
        QFETCH(QString, results);
        RetryPolicy policy;
        QStringList got;
        for (const QString &result : results.split(u' ')) {
            const std::optional<int> asked =
                result.size() > 1 ? std::optional(result.mid(1).toInt()) : std::nullopt;
            const QHash<QChar, SyncError> errors{{u'o', SyncError::offline("h")},
                                                 {u'b', SyncError::busy(503, asked)},
                                                 {u'a', SyncError::authFailed(401)},
                                                 {u't', SyncError::tlsUntrusted("AA")},
                                                 {u'c', SyncError::conflict()}};
            if (result == QLatin1String("new"))
                policy.credentialsChanged();
            else if (const std::optional<int> delay = policy.next(errors.value(result[0])))
                got << QString::number(*delay);
            else
                got << QStringLiteral("-");
        }
        QTEST(got.join(u' '), "delays");
    }

    void retryAfter_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<int>>("seconds");
        const auto add = [](const char *name, const char *value, std::optional<int> seconds) {
            QTest::newRow(name) << QByteArray(value) << seconds;
        };
        add("seconds", " 120 ", 120);
        add("too many digits", "99999999999999999999999", 3600);
        add("HTTP date", "Sun, 06 Nov 1994 08:50:07 GMT", 30);
        add("HTTP date in the past", "Sun, 06 Nov 1994 08:00:00 GMT", 0);
        add("negative", "-5", std::nullopt);
        add("garbage", "soon", std::nullopt);
    }
    void retryAfter()
    {
        QFETCH(QByteArray, value);
        const QDateTime now(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        QTEST(RetryPolicy::parseRetryAfter(value, now), "seconds");
    }
};

QTEST_GUILESS_MAIN(TestPolicy)
#include "tst_policy.moc"
