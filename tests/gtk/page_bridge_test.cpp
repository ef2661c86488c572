// A real window loads a test page from the embedded table and drives the page interface: commands,
// rejections, events, the served policy, unknown paths and refused messages.

#include <nlohmann/json.hpp>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;

TEST(PageBridge, PageCallsEventsPolicyAndPathsBehaveAsServed) {
  gtk_test::TempHome home;
  json results;
  std::vector<json> reports;
  json ping;

  platform::Builder builder;
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    EXPECT_TRUE(app.is_loop_thread());
    if (call.name == "echo") return Result<std::string>(call.args.dump());
    if (call.name == "fail") return Result<std::string>(platform::make_error("no game log at \"/x\""));
    // An error naming a file whose name is not UTF-8.
    if (call.name == "fail_bytes") return Result<std::string>(platform::make_error("cannot read /x/\xff.log"));
    // Answers that are JSON text as they are, with blanks, escapes and deep nesting: what the page gets
    // is that value; answers that are not one JSON value are refused.
    if (call.name == "answer_text") {
      return Result<std::string>(R"( { "list" : [ 1.5, -2, 1e3, "\u00e9\n", { "k": [ [ [ true ] ] ] } ], "n": null } )");
    }
    // Answers large enough to be fetched by the page rather than carried in the reply.
    if (call.name == "large" || call.name == "large_not_json" || call.name == "large_bad_utf8") {
      std::string text = "[";
      for (int i = 0; i < 30000; ++i) {
        text += (i > 0 ? "," : "") + std::string(R"({"i":)") + std::to_string(i) + R"(,"t":"\u00e9\n</script>"})";
      }
      if (call.name == "large_not_json") return Result<std::string>(text + ",");
      if (call.name == "large_bad_utf8") text += ",\"\xff\"";
      return Result<std::string>(text + "]");
    }
    if (call.name == "not_json") return Result<std::string>(R"({"list":[1,2)");
    if (call.name == "bad_utf8") return Result<std::string>("\"\xff\"");
    if (call.name == "trailing") return Result<std::string>("[1] [2]");
    if (call.name != "report") return std::nullopt;
    reports.push_back(call.args);
    if (call.args.contains("results")) {
      results = call.args["results"];
      EXPECT_EQ(call.window_label, "main");
      EXPECT_TRUE(app.emit("ping", R"({"n":5,"text":"</script>"})").ok());
    } else if (call.args.contains("ping")) {
      ping = call.args["ping"];
      app.exit(0);
    }
    return Result<std::string>("null");
  };

  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "bridge.html")})), 0);

  EXPECT_EQ(results["hashedInlineRan"], true);
  EXPECT_EQ(results["crlfInlineRan"], true);  // hashed with the line ends the browser reads
  // WebKit names the effective directive ("script-src-elem"), which falls back to script-src here.
  EXPECT_EQ(results["unhashedInline"].get<std::string>().rfind("blocked:script-src", 0), 0u) << results["unhashedInline"];
  EXPECT_EQ(results["echo"], json::parse(R"({"resolved":{"text":"h\u00e9llo \"q\"","n":3,"list":[1,null]}})"));
  EXPECT_EQ(results["failed"], json::parse(R"({"rejected":"no game log at \"/x\""})"));
  EXPECT_EQ(results["failedBytes"], json::parse(R"({"rejected":"cannot read /x/\ufffd.log"})"));
  EXPECT_EQ(results["unknown"], json({{"rejected", platform::command_not_found("no_such_command")}}));
  EXPECT_EQ(results["answerText"], json::parse(R"({"resolved":{"list":[1.5,-2,1000,"\u00e9\n",{"k":[[[true]]]}],"n":null}})"));
  EXPECT_EQ(results["large"], json::parse(R"({"resolved":{"length":30000,"last":{"i":29999,"t":"\u00e9\n</script>"}}})"));
  EXPECT_EQ(results["largeTwice"], true) << "each large answer is fetched under an id of its own";
  EXPECT_EQ(results["unknownAnswer"], 404);
  for (const char* refused : {"notJson", "badUtf8", "trailing", "largeNotJson", "largeBadUtf8"}) {
    EXPECT_EQ(results[refused], json::parse(R"({"rejected":"invalid command answer"})")) << refused;
  }
  EXPECT_EQ(results["label"], "main");
  EXPECT_GE(results["scale"].get<double>(), 1.0);
  EXPECT_EQ(results["geometry"], json::parse(R"({"width":"number","height":"number","x":"number"})"));
  EXPECT_EQ(results["fullscreen"], false);
  EXPECT_EQ(results["monitors"], json::parse(R"({"current":"number","primary":"number"})"));
  EXPECT_EQ(results["badDirection"], json::parse(R"({"rejected":"unknown resize direction Up"})"));
  EXPECT_EQ(results["badSize"], json::parse(R"({"rejected":"invalid arguments for set_size"})"));
  EXPECT_EQ(results["missing"], 404);
  EXPECT_EQ(results["data"], json::parse(R"({"status":200,"type":"application/json","body":{"answer":42}})"));
  EXPECT_EQ(results["root"].get<std::string>().find("test entry") != std::string::npos, true);
  EXPECT_EQ(results["forged"].value("rejected", ""), "Error: message refused");
  EXPECT_EQ(results["frame"], json::parse(R"({"hasBridge":false,"foreignInlineRan":false,"direct":"refused"})"));
  EXPECT_EQ(ping, json::parse(R"({"n":5,"text":"</script>"})"));
  for (const json& r : reports) {
    EXPECT_FALSE(r.contains("forged") || r.contains("fromFrame") || r.contains("removedListenerRan")) << r.dump();
  }
}

}  // namespace
