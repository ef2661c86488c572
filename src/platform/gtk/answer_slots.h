#pragma once
// Command answers too large to hand back inside a script message reply. A reply carries its text
// through JavaScriptCore in this process, is serialised again for the page's process and is parsed
// there: at tens of megabytes (the whole match history) that held the loop for most of a second. Such
// an answer waits here instead, and the page that asked fetches it once, as a plain response body,
// from "mlg-app://localhost/_answers/<id>".
//
// An id is 128 random bits and belongs to the web view it was made for: another view, a second fetch,
// or any fetch after the view started loading another page gets 404. Used on the loop thread only.

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

namespace platform::gtk {

inline constexpr const char* kAnswerPathPrefix = "/_answers/";

// 128 random bits as 32 lower-case hex digits (page message tokens, answer ids).
std::string random_token();

class AnswerSlots {
 public:
  // Keeps `text` for `view` and answers its id. A view holds a few at most; a new one beyond that
  // drops the oldest (a page that asked and never fetched).
  std::string keep(WebKitWebView* view, std::string text);
  // The text kept under `id` for `view`, removed from the slots; none when there is no such answer.
  std::shared_ptr<const std::string> take(WebKitWebView* view, const std::string& id);
  // Forgets every answer kept for `view` (its page is leaving, or the view is going away).
  void drop(WebKitWebView* view);

  static constexpr size_t kPerView = 8;

 private:
  struct Slot {
    WebKitWebView* view;
    std::string id;
    std::shared_ptr<const std::string> text;
  };
  std::deque<Slot> slots_;
};

}  // namespace platform::gtk
