// Runs against a real Secret Service on the session bus (gnome-keyring in the test command's D-Bus
// session); the store tests skip when there is none.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <optional>

#include "credential_store.h"

using namespace qlm;

namespace {

QCoreApplication& qtApp() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "qlm_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    return *QCoreApplication::instance();
}

struct Answer {
    bool ok = false;
    Json value;
};

// Runs one plug-in operation and waits for its answer on the event loop.
std::optional<Answer> op(const CredentialStore& store, const std::string& name, const Json& args) {
    qtApp();
    std::optional<Answer> answer;
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    runCredentialOp(store, name, args, [&](bool ok, Json value) {
        answer = Answer{ok, std::move(value)};
        loop.quit();
    });
    if (!answer) loop.exec();
    return answer;
}

bool secretServiceOnBus() {
    qtApp();
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// Every file below `dir` that contains `needle`.
std::vector<std::string> filesContaining(const QString& dir, const QByteArray& needle) {
    std::vector<std::string> hits;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) hits.push_back(f.fileName().toStdString());
    }
    return hits;
}

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!secretServiceOnBus()) GTEST_SKIP() << "no Secret Service on the session bus";
    }
    // A service of its own, so a developer's real entries are never touched.
    const CredentialStore store{"com.quilmo.desktop.test-" + std::to_string(::getpid())};
};

}  // namespace

TEST_F(SecretServiceTest, SecretsRoundTripAndAreDeleted) {
    const std::string password = "Senh@ \"com\" acentuação ç 🔑";
    const std::string refreshToken(1500, 'r');
    for (const auto& [name, value] :
         {std::pair{"saved-password", password}, std::pair{"refresh-token", refreshToken}}) {
        SCOPED_TRACE(name);
        auto missing = op(store, "get", {{"name", name}});
        ASSERT_TRUE(missing && missing->ok);
        EXPECT_TRUE(missing->value.is_null());

        ASSERT_TRUE(op(store, "set", {{"name", name}, {"value", "first"}})->ok);
        auto set = op(store, "set", {{"name", name}, {"value", value}});
        ASSERT_TRUE(set && set->ok) << set->value.dump();
        EXPECT_TRUE(set->value.is_null());

        auto got = op(store, "get", {{"name", name}});
        ASSERT_TRUE(got && got->ok);
        EXPECT_EQ(got->value, Json(value));

        ASSERT_TRUE(op(store, "delete", {{"name", name}})->ok);
        EXPECT_TRUE(op(store, "get", {{"name", name}})->value.is_null());
        EXPECT_TRUE(op(store, "delete", {{"name", name}})->ok) << "deleting a missing entry succeeds";
    }
}

TEST_F(SecretServiceTest, EntriesAreKeptApartByNameAndService) {
    const CredentialStore other{store.service() + ".other"};
    ASSERT_TRUE(op(store, "set", {{"name", "a"}, {"value", "one"}})->ok);
    ASSERT_TRUE(op(store, "set", {{"name", "b"}, {"value", "two"}})->ok);
    EXPECT_EQ(op(store, "get", {{"name", "a"}})->value, Json("one"));
    EXPECT_EQ(op(store, "get", {{"name", "b"}})->value, Json("two"));
    EXPECT_TRUE(op(other, "get", {{"name", "a"}})->value.is_null());
    op(store, "delete", {{"name", "a"}});
    op(store, "delete", {{"name", "b"}});
}

TEST_F(SecretServiceTest, NothingLandsInAPlainFileUnderHome) {
    const std::string secret = "plain-file-probe-" + std::to_string(::getpid());
    ASSERT_TRUE(op(store, "set", {{"name", "probe"}, {"value", secret}})->ok);
    // The keyring encrypts what it keeps; a fallback settings file would hold the text as it is.
    EXPECT_EQ(filesContaining(QDir::homePath(), QByteArray::fromStdString(secret)), std::vector<std::string>{});
    op(store, "delete", {{"name", "probe"}});
}

TEST(CredentialOps, RefuseMalformedArgumentsWithoutTouchingTheStore) {
    const CredentialStore store{"com.quilmo.desktop.test-args"};
    struct Case {
        const char* op;
        Json args;
        const char* error;
    };
    const Case cases[] = {
        {"get", Json::object(), "missing string argument name"},
        {"get", {{"name", ""}}, "missing string argument name"},
        {"delete", {{"name", 5}}, "missing string argument name"},
        {"set", {{"name", "a"}}, "missing string argument value"},
        {"set", {{"name", "a"}, {"value", nullptr}}, "missing string argument value"},
        {"list", {{"name", "a"}}, "plugin credentials has no operation list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.args.dump());
        bool answered = false;
        runCredentialOp(store, c.op, c.args, [&](bool ok, Json value) {
            answered = true;
            EXPECT_FALSE(ok);
            EXPECT_EQ(value, Json(c.error));
        });
        EXPECT_TRUE(answered) << "a refusal answers at once";
    }
}
