// Large command answers wait for the one view that asked, are handed out once, and never pile up.

#include "platform/gtk/answer_slots.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::gtk::AnswerSlots;

// Only the views' addresses are compared; no view is made.
WebKitWebView* view(int n) { return reinterpret_cast<WebKitWebView*>(static_cast<uintptr_t>(0x1000 * n)); }

// A refused take must not use the answer up: the wrong view and the shortened id are tried first,
// and the right pair still gets the answer afterwards. Only that successful take empties the slot,
// so the same call made again finds nothing.
TEST(AnswerSlots, AnAnswerGoesToItsViewOnceAndLeavesWithItsPage) {
  AnswerSlots slots;
  const std::string id = slots.keep(view(1), "[1,2,3]");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_NE(slots.keep(view(1), "[4]"), id);
  EXPECT_EQ(slots.take(view(2), id), nullptr) << "another view";
  EXPECT_EQ(slots.take(view(1), id.substr(1)), nullptr);
  ASSERT_NE(slots.take(view(1), id), nullptr);
  EXPECT_EQ(slots.take(view(1), id), nullptr) << "a second fetch";

  const std::string kept = slots.keep(view(1), "[5]");
  const std::string other = slots.keep(view(2), "[6]");
  // Both answers are still waiting here, so the drop has to tell them apart by view: view 1 loses
  // its answer and view 2 can still fetch its own.
  slots.drop(view(1));
  EXPECT_EQ(slots.take(view(1), kept), nullptr);
  ASSERT_NE(slots.take(view(2), other), nullptr);
  EXPECT_EQ(*slots.take(view(2), slots.keep(view(2), "[7]")), "[7]");
}

TEST(AnswerSlots, AnswersNeverFetchedMakeRoomForNewOnes) {
  AnswerSlots slots;
  std::vector<std::string> ids;
  // The bound is inclusive, so this keeps kPerView + 1 answers, one more than a view may have
  // waiting, and exactly the first is pushed out.
  for (size_t i = 0; i <= AnswerSlots::kPerView; ++i) ids.push_back(slots.keep(view(1), std::to_string(i)));
  const std::string elsewhere = slots.keep(view(2), "\"x\"");
  EXPECT_EQ(slots.take(view(1), ids.front()), nullptr) << "the oldest went";
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(*slots.take(view(1), ids[i]), std::to_string(i));
  EXPECT_NE(slots.take(view(2), elsewhere), nullptr) << "another view's answer stays";
}

}  // namespace
