/*
 * Keeps the tray's words behind a mutex, checks new ones from a command's arguments, builds the
 * menu from them and answers menu choices and clicks. Readers take a copy through tray_texts, so
 * the lock is not held while they use the words. The ids "show", "overlay" and "quit" must agree
 * between the menu, the relabelling and the menu handler.
 */
#include "shell/tray.h"

#include <mutex>

#include "companion/overlay.h"
#include "platform/unicode_text.h"
#include "shell/config.h"
#include "shell/main_window.h"
#include "shell/switches.h"

namespace shell {
namespace {

std::mutex TEXTS_MUTEX;
TrayTexts TEXTS = english_tray_texts();

// One of the texts: a JSON string that is not blank, holds no control character and has at most `max`
// characters; it is kept without the blanks around it.
platform::Result<std::string> tray_text(const platform::CommandArgs& args, const char* key, size_t max) {
  auto text = args.text(key);
  if (!text) return text;
  const std::string kept(platform::trim(*text));
  if (kept.empty()) return args.invalid(key, "the text is blank");
  // The limit counts code points, not bytes: 80 Cyrillic letters pass a limit of 80 although they
  // take 160 bytes.
  const std::vector<char32_t> chars = platform::utf8_decode(kept);
  for (char32_t c : chars) {
    // The line feed 0x0A is below 0x20, so a text with a line break inside is refused, the hint's
    // body included.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return args.invalid(key, "the text holds a control character");
  }
  if (chars.size() > max) {
    return args.invalid(key, "the text is longer than " + std::to_string(max) + " characters");
  }
  return kept;
}

}  // namespace

TrayTexts english_tray_texts() {
  return {"Open Marrowlight", "In-game overlay", "Quit", kTrayTooltip, kTrayHintTitle, kTrayHintBody};
}

TrayTexts tray_texts() {
  std::lock_guard<std::mutex> lock(TEXTS_MUTEX);
  return TEXTS;
}

void set_tray_texts(platform::App& app, TrayTexts texts) {
  platform::TrayLabels labels;
  // The labels are copied before `texts` is moved into TEXTS, since its strings cannot be relied
  // on afterwards.
  labels.tooltip = texts.tooltip;
  labels.items = {{"show", texts.open}, {"overlay", texts.overlay}, {"quit", texts.quit}};
  {
    // The lock covers just the replacement. The mutex is not recursive, so a relabelling that led
    // back to tray_texts under the lock would deadlock.
    std::lock_guard<std::mutex> lock(TEXTS_MUTEX);
    TEXTS = std::move(texts);
  }
  // Before the setup step has made the tray there is nothing to relabel: it is made with these words.
  (void)app.relabel_tray(std::move(labels));
}

platform::Result<TrayTexts> read_tray_texts(const platform::CommandArgs& args) {
  TrayTexts texts;
  // Pairs the argument names with the fields they fill. A rejection returns before the set is
  // handed out, so the caller does not get a half-filled one.
  const std::pair<const char*, std::string*> lines[] = {
      {"open", &texts.open}, {"overlay", &texts.overlay}, {"quit", &texts.quit},
      {"tooltip", &texts.tooltip}, {"hintTitle", &texts.hint_title}};
  for (const auto& [key, field] : lines) {
    auto text = tray_text(args, key, kTrayLineMax);
    if (!text) return platform::make_error(text.error());
    *field = std::move(*text);
  }
  auto body = tray_text(args, "hintBody", kTrayHintBodyMax);
  if (!body) return platform::make_error(body.error());
  texts.hint_body = std::move(*body);
  return texts;
}

void reset_tray_texts() {
  std::lock_guard<std::mutex> lock(TEXTS_MUTEX);
  TEXTS = english_tray_texts();
}

std::vector<platform::MenuItem> tray_menu(bool overlay_on) {
  using Kind = platform::MenuItem::Kind;
  // One copy serves all three labels, so a change of language meanwhile cannot mix two sets of
  // words in one menu.
  const TrayTexts texts = tray_texts();
  return {
      platform::MenuItem{"show", Kind::Plain, texts.open, false, true},
      platform::MenuItem{"overlay", Kind::Check, texts.overlay, overlay_on, true},
      platform::MenuItem{"", Kind::Separator, "", false, true},
      platform::MenuItem{"quit", Kind::Plain, texts.quit, false, true},
  };
}

platform::TrayConfig tray_config(const platform::RgbaImage& icon, bool overlay_on) {
  platform::TrayConfig tray;
  tray.id = kTrayId;
  tray.icon = icon;
  tray.menu = tray_menu(overlay_on);
  tray.tooltip = tray_texts().tooltip;
  tray.menu_on_left_click = false;
  tray.on_menu_event = on_tray_menu;
  tray.on_tray_event = on_tray_event;
  return tray;
}

void on_tray_menu(platform::App& app, const std::string& item_id) {
  if (item_id == "show") {
    show_main_window(app);
  } else if (item_id == "overlay") {
    overlay::set_enabled(app, !overlay::ENABLED);
  } else if (item_id == "quit") {
    // Set before the exit, so that a close request reaching "main" from then on is no longer
    // turned into a hide by on_window_event.
    QUITTING = true;
    app.exit(0);
  }
}

void on_tray_event(platform::App& app, const platform::TrayEvent& event) {
  using platform::TrayEvent;
  if (event.kind != TrayEvent::Kind::Click || event.button != TrayEvent::Button::Left ||
      event.state != TrayEvent::ButtonState::Up) {
    return;
  }
  platform::WindowPtr main = app.get_window(kMainLabel);
  if (!main) return;
  auto visible = main->is_visible();
  // A failed query counts as not visible and takes the full show path. A visible window is just
  // raised: fullscreen is not requested again and "main:shown" is not sent.
  if (visible.ok() && *visible) {
    (void)main->unminimize();
    (void)main->set_focus();
    return;
  }
  show_main_window(app);
}

}  // namespace shell
