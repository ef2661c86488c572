// Two windows share one web context: what one stores, the other reads, and it gets the "storage" event.
// Events also travel between the pages (emitTo, without payload) and from the native side to one
// window (emit_to).

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;

TEST(SharedStorage, OneWindowSeesTheOthersStorageEvent) {
  gtk_test::TempHome home;
  std::set<std::string> ready;
  json storage_event;
  json writer_heard = "not heard";

  platform::Builder builder;
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    if (call.args.contains("ready")) {
      ready.insert(call.args["ready"].get<std::string>());
      if (ready.size() == 2) {
        EXPECT_TRUE(app.emit_to("main", "write", R"({"value":"v-123"})").ok());
      }
    } else if (call.args.contains("key")) {
      EXPECT_EQ(call.window_label, "overlay");
      storage_event = call.args;
    } else if (call.args.contains("writerHeard")) {
      EXPECT_EQ(call.window_label, "main");
      writer_heard = call.args["writerHeard"];
      app.exit(0);
    }
    return Result<std::string>("null");
  };

  auto context = gtk_test::test_context(
      {gtk_test::page_window("main", "storage.html"), gtk_test::page_window("overlay", "storage.html")});
  ASSERT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 0);

  EXPECT_EQ(storage_event, json::parse(R"({"key":"shared-key","newValue":"v-123","readBack":"v-123"})"));
  EXPECT_EQ(writer_heard, nullptr);
}

}  // namespace
