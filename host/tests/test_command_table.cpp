#include <gtest/gtest.h>

#include "command_table.h"
#include "log_level_state.h"

using namespace qlm;

namespace {
CommandTable inlineTable() {
    return CommandTable([](std::function<void()> task) { task(); });
}

CommandOutcome call(const CommandTable& t, const std::string& name, const Json& args, bool* handled = nullptr) {
    CommandOutcome out = CommandOutcome::failure("not answered");
    const bool h = t.invoke(name, args, CommandContext{}, [&](CommandOutcome o) { out = std::move(o); });
    if (handled) *handled = h;
    return out;
}
}  // namespace

TEST(CommandTable, DispatchesByExactCaseSensitiveName) {
    CommandTable t = inlineTable();
    int runs = 0;
    t.add("get_log_level", RunsOn::MainThread, [&](const Json&, CommandContext&) {
        ++runs;
        return Json("info");
    });
    bool handled = false;
    call(t, "Get_log_level", Json::object(), &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(CommandTable::notFoundText("Get_log_level"), "Command Get_log_level not found");
    auto out = call(t, "get_log_level", Json::object(), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(out.value, "info");
}

TEST(CommandTable, ArgumentErrorsNameKeyAndCommandAndStopTheBody) {
    CommandTable t = inlineTable();
    bool ran = false;
    t.add("export_logs_zip", RunsOn::MainThread, [&](const Json& a, CommandContext&) {
        const std::string p = requireString(a, "targetPath", "export_logs_zip");
        ran = true;
        return Json(p);
    });
    for (const Json& args : {Json::object(), Json{{"targetPath", 5}}, Json{{"targetPath", nullptr}}}) {
        auto out = call(t, "export_logs_zip", args);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.error.find("targetPath"), std::string::npos) << out.error;
        EXPECT_NE(out.error.find("export_logs_zip"), std::string::npos) << out.error;
    }
    EXPECT_FALSE(ran);
}

TEST(CommandTable, OptionalArgumentMayBeMissingOrNullAndNullResultStaysNull) {
    CommandTable t = inlineTable();
    std::vector<std::optional<std::string>> seen;
    t.add("mic_system_state", RunsOn::Task, [&](const Json& a, CommandContext&) {
        seen.push_back(optionalString(a, "label", "mic_system_state"));
        return Json(nullptr);
    });
    EXPECT_TRUE(call(t, "mic_system_state", Json::object()).value.is_null());
    EXPECT_TRUE(call(t, "mic_system_state", Json{{"label", nullptr}}).value.is_null());
    call(t, "mic_system_state", Json{{"label", "Headset"}});
    EXPECT_FALSE(call(t, "mic_system_state", Json{{"label", 3}}).ok);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0]);
    EXPECT_FALSE(seen[1]);
    EXPECT_EQ(seen[2], "Headset");
}

TEST(CommandTable, TaskCommandsRunThroughTheSpawner) {
    std::vector<std::function<void()>> queued;
    CommandTable t([&](std::function<void()> task) { queued.push_back(std::move(task)); });
    t.add("mic_system_unmute", RunsOn::Task, [](const Json&, CommandContext&) { return Json(true); });
    bool answered = false;
    t.invoke("mic_system_unmute", Json::object(), {}, [&](CommandOutcome) { answered = true; });
    EXPECT_FALSE(answered);
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_TRUE(answered);
}

TEST(CommandTable, FailuresAnswerTheirErrorText) {
    CommandTable t = inlineTable();
    t.add("open_logs_folder", RunsOn::MainThread,
          [](const Json&, CommandContext&) -> Json { throw CommandError("Falha ao abrir: x"); });
    auto out = call(t, "open_logs_folder", Json::object());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "Falha ao abrir: x");
}

TEST(LogLevelName, IndexToName) {
    const std::vector<std::pair<int, std::string>> cases = {{0, "off"},   {1, "error"}, {2, "warn"}, {3, "info"},
                                                            {4, "debug"}, {5, "trace"}, {6, "info"}, {255, "info"}};
    for (const auto& [i, name] : cases) EXPECT_EQ(logLevelName(static_cast<std::uint8_t>(i)), name) << i;
}
