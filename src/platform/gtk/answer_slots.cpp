/*
 * Keeps answers of all views in one deque, oldest first, until they are fetched. keep() appends
 * under a fresh id, take() removes the entry matching both view and id, and drop() clears a view.
 * Views are only compared as pointers, so drop() must run before a view's address can be reused.
 */
#include "platform/gtk/answer_slots.h"

#include <sys/random.h>

#include <algorithm>

namespace platform::gtk {

std::string random_token() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof(bytes)) {
    ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Fills whatever getrandom left, so a token always has its 32 digits.
  for (size_t i = got; i < sizeof(bytes); ++i) bytes[i] = static_cast<unsigned char>(g_random_int());
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string AnswerSlots::keep(WebKitWebView* view, std::string text) {
  auto of_view = [view](const Slot& s) { return s.view == view; };
  // Counts this view's entries alone: its ninth answer pushes out its first, and other views lose
  // nothing.
  if (static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), of_view)) >= kPerView) {
    slots_.erase(std::find_if(slots_.begin(), slots_.end(), of_view));  // the oldest
  }
  std::string id = random_token();
  slots_.push_back(Slot{view, id, std::make_shared<const std::string>(std::move(text))});
  return id;
}

std::shared_ptr<const std::string> AnswerSlots::take(WebKitWebView* view, const std::string& id) {
  auto it = std::find_if(slots_.begin(), slots_.end(),
                         [&](const Slot& s) { return s.view == view && s.id == id; });
  if (it == slots_.end()) return nullptr;
  // Moved out first, since erase destroys the slot.
  std::shared_ptr<const std::string> text = std::move(it->text);
  slots_.erase(it);
  return text;
}

void AnswerSlots::drop(WebKitWebView* view) {
  std::erase_if(slots_, [&](const Slot& s) { return s.view == view; });
}

}  // namespace platform::gtk
