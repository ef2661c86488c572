/*
 * Checks the strict JSON parser, the bounded reader for unsigned numbers and the compact writer,
 * by giving them literal input and comparing what comes back. Both forms of the parser must agree
 * on what they accept, and the ordered one is also held to key order, number kinds and nesting
 * depth. Bad input has to come back as a result whose ok() is false.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(StrictJson, RejectsWhatTheLenientParserWouldAccept) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2})", true},
      {" {\"a\":1} \r\n\t", true},                  // white space after the value
      {R"([{"a":1},{"a":2}])", true},                // the same key in two objects
      {R"({"a":1,"a":1})", false},                   // same key twice, same value
      {R"({"x":{"k":[],"k":{}}})", false},           // duplicate one level down
      {R"({"a\u0062":1,"ab":2})", false},            // equal once unescaped
      {R"({"a":1} x)", false},                       // text after the value
      {R"({"a":1}{"a":1})", false},                  // two values
      {"", false},
      {"   ", false},
      {"{\"a\":\"\xC3\"}", false},                   // a cut multi-byte character
      {"{\"a\":\"\xE2\x82\xAC\"}", true},            // a whole one
      {R"({"a":01})", false},
      {R"({"a":1,})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_json_strict(c.text).ok(), c.accepted) << c.text;
    // The unordered form must give the same verdict on each row, so a rule changed in one parser
    // and not in the other shows up here.
    EXPECT_EQ(parse_json_strict_unordered(c.text).ok(), c.accepted) << c.text;
  }
}

TEST(StrictJson, DuplicateKeyErrorNamesTheKey) {
  auto r = parse_json_strict(R"({"matchId":"a","matchId":"b"})");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("matchId"), std::string::npos) << r.error();
}

TEST(StrictJson, NestingBeyondTheLimitFailsWithoutExhaustingTheStack) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit is inclusive: kMaxJsonDepth levels still parse, and one more is refused.
  EXPECT_TRUE(parse_json_strict(nested(kMaxJsonDepth)).ok());
  EXPECT_FALSE(parse_json_strict(nested(kMaxJsonDepth + 1)).ok());
  // Far deeper than any stack would take if each level cost a frame.
  EXPECT_FALSE(parse_json_strict(nested(1'000'000)).ok());
  EXPECT_FALSE(parse_json_strict(std::string(1'000'000, '[')).ok());
  std::string objects;
  // Each round opens an object as the value of the one before, so objects are held to a depth
  // limit as arrays are.
  for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(parse_json_strict(objects).ok());
}

TEST(StrictJson, KeepsKeyOrderAndNumberKinds) {
  // The last number is 2^64, one more than uint64_t can hold, so it becomes a float. 1e2 is a
  // float too, though its value is whole.
  auto r = parse_json_strict(R"({"z":1,"a":-1,"m":1.0,"e":1e2,"big":18446744073709551616})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->dump(), R"({"z":1,"a":-1,"m":1.0,"e":100.0,"big":1.8446744073709552e+19})");
  EXPECT_TRUE((*r)["z"].is_number_unsigned());
  EXPECT_TRUE((*r)["a"].is_number_integer());
  EXPECT_TRUE((*r)["m"].is_number_float());
  EXPECT_TRUE((*r)["e"].is_number_float());
  EXPECT_TRUE((*r)["big"].is_number_float());
}

TEST(StrictJson, UnsignedReaderTakesOnlyIntegersThatFit) {
  struct Case {
    const char* text;
    uint64_t max;
    std::optional<uint64_t> want;
  };
  // 3.0 and 3e0 are whole in value but parse as floats, so they are refused, while -0 reads as 0.
  const Case cases[] = {
      {"0", 255, 0},
      {"255", 255, 255},
      {"256", 255, std::nullopt},
      {"-1", 255, std::nullopt},
      {"-0", 255, 0},
      {"3.0", 255, std::nullopt},
      {"3e0", 255, std::nullopt},
      {"\"3\"", 255, std::nullopt},
      {"true", 255, std::nullopt},
      {"4294967295", UINT32_MAX, 4294967295u},
      {"4294967296", UINT32_MAX, std::nullopt},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = parse_json_strict(c.text);
    ASSERT_TRUE(v.ok()) << c.text;
    EXPECT_EQ(json_unsigned(*v, c.max), c.want) << c.text;
  }
}

TEST(CompactJson, EscapesOnlyWhatJsonRequires) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["z"] = std::string("q\"b\\s\b\f\n\r\t\x01\x1f\x7f") + "é€😀";
  j["a"] = nlohmann::ordered_json::array({1, -2, true, nullptr});
  auto text = dump_compact(j);
  ASSERT_TRUE(text.ok());
  // 0x7f stays a raw byte because JSON requires escapes only for control characters below 0x20,
  // quotes and backslashes.
  EXPECT_EQ(*text, "{\"z\":\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\\u001f\x7f"
                   "é€😀\",\"a\":[1,-2,true,null]}");
}

TEST(CompactJson, TextThatIsNotUtf8FailsInsteadOfThrowing) {
  nlohmann::ordered_json j = {{"name", std::string("bad \xC3")}};
  EXPECT_FALSE(dump_compact(j).ok());
}

}  // namespace
}  // namespace platform
