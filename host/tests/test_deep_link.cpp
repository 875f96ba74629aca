#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "captured_log.h"
#include "command_table.h"
#include "deep_link.h"
#include "fake_app.h"
#include "link_url.h"

using namespace qlm;
using Links = std::vector<std::string>;

namespace {
const char* const kTarget = "quilmo_desktop_lib::deep_link";
const std::string kExe = "/opt/quilmo/quilmo-desktop";

std::vector<Links> deepLinkBatches(const FakeApp& app) {
    std::vector<Links> out;
    for (const Emitted& e : app.emitted()) {
        EXPECT_EQ(e.event, "deep-link");
        out.push_back(e.payload.get<Links>());
    }
    return out;
}
}  // namespace

TEST(LinkUrl, SerialisesLikeABrowser) {
    struct Case {
        const char* in;
        const char* href;
    };
    const Case cases[] = {
        {"quilmo://sso?code=abc&state=x", "quilmo://sso?code=abc&state=x"},
        {"QUILMO://SSO/Path", "quilmo://SSO/Path"},
        {"  quilmo://dial?n=+55 11\t 9999\n ", "quilmo://dial?n=+55%2011%209999"},
        {"quilmo://call/a/./b/../c", "quilmo://call/a/c"},
        {"quilmo://call/a/%2E%2e/", "quilmo://call/"},
        {"quilmo://open/caf\xC3\xA9 \"x\"#f r`", "quilmo://open/caf%C3%A9%20%22x%22#f%20r%60"},
        {"quilmo://user:p@ss@open:0443/x", "quilmo://user:p%40ss@open:443/x"},
        {"quilmo://open:/x", "quilmo://open/x"},
        {"quilmo://@open", "quilmo://open"},
        {"quilmo://[0:0::1]:80/", "quilmo://[::1]:80/"},
        {"quilmo://[2001:db8:0:0:1:0:0:1]", "quilmo://[2001:db8::1:0:0:1]"},
        {"quilmo:dial?n=1", "quilmo:dial?n=1"},
        {"quilmo:a b ?q", "quilmo:a b%20?q"},
        {"quilmo:", "quilmo:"},
        {"quilmo:/x", "quilmo:/x"},
        {"quilmo:/.//x", "quilmo:/.//x"},
        {"quilmo://", "quilmo://"},
        {"quilmo://h?a#b#c", "quilmo://h?a#b#c"},
        {"quilmo://h/\xFF", "quilmo://h/%EF%BF%BD"},
    };
    for (const Case& c : cases) {
        auto url = parseLinkUrl(c.in);
        ASSERT_TRUE(url) << c.in;
        EXPECT_EQ(url->scheme, "quilmo") << c.in;
        EXPECT_EQ(url->href, c.href) << c.in;
    }
}

TEST(LinkUrl, RefusesWhatIsNoUrl) {
    for (const char* in : {"", "   ", "sso", "1quilmo://x", "quil mo://x", "quilmo//x", "quilmo://a b/", "quilmo://a<b",
                           "quilmo://u@", "quilmo://:80", "quilmo://h:8a", "quilmo://h:65536", "quilmo://[::1",
                           "quilmo://[1:2:3:4:5:6:7:8:9]", "quilmo://[::1::2]", "https://example.com/"})
        EXPECT_FALSE(parseLinkUrl(in)) << in;
}

TEST(DeepLinkPlugin, ALinkIsTheOneArgumentAfterTheProgramWhenItIsOfTheScheme) {
    struct Case {
        Links argv;
        std::optional<std::string> link;
    };
    const Case cases[] = {
        {{kExe, "quilmo://sso?code=1"}, "quilmo://sso?code=1"},
        {{kExe, "Quilmo:dial?n=5"}, "quilmo:dial?n=5"},
        {{kExe, "quilmo://open", "--extra"}, std::nullopt},
        {{kExe}, std::nullopt},
        {{}, std::nullopt},
        {{kExe, "https://quilmo.example/"}, std::nullopt},
        {{kExe, "quilmox://open"}, std::nullopt},
        {{kExe, "quilmo://a b"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DeepLinkPlugin::linkIn(c.argv, "quilmo"), c.link);
}

TEST(DeepLinks, StartLinkIsQueuedLoggedByCountAndTakenOnce) {
    CapturedLog log;
    FakeApp app;
    FakeWindow& main = app.add("main");
    PendingDeepLinks state;
    DeepLinkPlugin plugin("quilmo", {kExe, "quilmo://sso?code=secret"});
    setupDeepLinks(app, state, plugin);

    EXPECT_EQ(log.messages(kTarget), Links{"deep_link_at_start count=1"});
    EXPECT_TRUE(main.ops.empty());  // a start link does not bring the window forward
    EXPECT_TRUE(app.emitted().empty());
    EXPECT_EQ(takePendingDeepLinks(state), Links{"quilmo://sso?code=secret"});
    EXPECT_EQ(takePendingDeepLinks(state), Links{});
    EXPECT_TRUE(app.emitted().empty());
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("secret"), std::string::npos);
}

TEST(DeepLinks, StartWithoutALinkQueuesNothingAndLogsNothing) {
    for (const Links& argv : {Links{kExe}, Links{kExe, "quilmo://open", "more"}}) {
        CapturedLog log;
        FakeApp app;
        PendingDeepLinks state;
        DeepLinkPlugin plugin("quilmo", argv);
        setupDeepLinks(app, state, plugin);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(takePendingDeepLinks(state), Links{});
    }
}

TEST(DeepLinks, LaterStartsQueueBehindTheStartLinkUntilTheTakeAndAreEmittedAfterIt) {
    CapturedLog log;
    FakeApp app;
    FakeWindow& main = app.add("main");
    main.visible = false;
    PendingDeepLinks state;
    DeepLinkPlugin plugin("quilmo", {kExe, "quilmo://open"});
    setupDeepLinks(app, state, plugin);

    handleSecondInstance(app, &plugin, {kExe, "quilmo://dial?n=1"}, "/home");
    handleSecondInstance(app, &plugin, {kExe, "quilmo://dial?n=1"}, "/home");
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(app.emitted().empty());
    EXPECT_EQ(takePendingDeepLinks(state), (Links{"quilmo://open", "quilmo://dial?n=1", "quilmo://dial?n=1"}));

    handleSecondInstance(app, &plugin, {kExe, "quilmo://call?id=7"}, "/");
    EXPECT_EQ(deepLinkBatches(app), std::vector<Links>{{"quilmo://call?id=7"}});
    EXPECT_EQ(takePendingDeepLinks(state), Links{});
    EXPECT_EQ(log.messages(kTarget), (Links{"deep_link_at_start count=1", "deep_link_received count=1",
                                            "deep_link_received count=1", "deep_link_received count=1"}));
}

TEST(DeepLinks, ALaterStartWithoutALinkOnlyBringsTheWindowForward) {
    CapturedLog log;
    FakeApp app;
    FakeWindow& main = app.add("main");
    main.visible = false;
    PendingDeepLinks state;
    DeepLinkPlugin plugin("quilmo", {kExe});
    setupDeepLinks(app, state, plugin);
    takePendingDeepLinks(state);
    handleSecondInstance(app, &plugin, {kExe}, "/");
    handleSecondInstance(app, nullptr, {kExe, "quilmo://open"}, "/");
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(app.emitted().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(DeepLinks, AFailedEmitDropsTheBatch) {
    FakeApp app;
    PendingDeepLinks state;
    takePendingDeepLinks(state);
    app.emitFails = true;
    EXPECT_NO_THROW(queueOrEmitDeepLinks(app, state, {"quilmo://open"}));
    app.emitFails = false;
    EXPECT_EQ(takePendingDeepLinks(state), Links{});
    EXPECT_TRUE(app.emitted().empty());
}

TEST(DeepLinks, ConcurrentArrivalsAroundTheTakeAreNeitherLostNorDoubled) {
    for (int round = 0; round < 20; ++round) {
        FakeApp app;
        PendingDeepLinks state;
        constexpr int kThreads = 4, kPerThread = 200;
        std::atomic<bool> go{false};
        std::vector<std::thread> senders;
        for (int t = 0; t < kThreads; ++t)
            senders.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                for (int i = 0; i < kPerThread; ++i)
                    queueOrEmitDeepLinks(app, state, {"quilmo://t" + std::to_string(t) + "/" + std::to_string(i)});
            });
        go = true;
        std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
        Links received = takePendingDeepLinks(state);
        for (auto& s : senders) s.join();
        for (const Links& batch : deepLinkBatches(app)) received.insert(received.end(), batch.begin(), batch.end());

        ASSERT_EQ(received.size(), static_cast<size_t>(kThreads * kPerThread));
        EXPECT_EQ(std::set<std::string>(received.begin(), received.end()).size(), received.size());
        // Each sender's links arrive in the order it sent them: taken ones first, then emitted ones.
        for (int t = 0; t < kThreads; ++t) {
            const std::string prefix = "quilmo://t" + std::to_string(t) + "/";
            int expected = 0;
            for (const std::string& l : received)
                if (l.rfind(prefix, 0) == 0) EXPECT_EQ(l, prefix + std::to_string(expected++));
        }
    }
}

TEST(DeepLinks, CommandsTakeThePendingLinksAndNeverFailTheRegistrationQuestion) {
    FakeApp app;
    PendingDeepLinks state;
    queueOrEmitDeepLinks(app, state, {"quilmo://a", "quilmo://b"});
    CommandTable table([](std::function<void()> task) { task(); });
    int asked = 0;
    bool answer = true;
    registerDeepLinkCommands(table, [&]() -> bool {
        ++asked;
        if (asked == 2) throw std::runtime_error("registry unavailable");
        return answer;
    });
    auto call = [&](const std::string& name) {
        CommandOutcome out = CommandOutcome::failure("not answered");
        ManagedStates states;
        states.deepLinks = &state;
        table.invoke(name, Json::object(), CommandContext{&app, states, "main"},
                     [&](CommandOutcome o) { out = std::move(o); });
        return out;
    };
    EXPECT_EQ(call("take_pending_deep_links").value, Json::parse(R"(["quilmo://a","quilmo://b"])"));
    EXPECT_EQ(call("take_pending_deep_links").value, Json::array());
    EXPECT_EQ(call("deep_link_registered").value, true);
    const CommandOutcome failed = call("deep_link_registered");
    EXPECT_TRUE(failed.ok);
    EXPECT_EQ(failed.value, false);
}
