#pragma once
// The tray icon "mlg-tray", its menu, its words and its two handlers.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/command_args.h"
#include "platform/result.h"
#include "platform/tray.h"

namespace shell {

inline constexpr const char* kTrayId = "mlg-tray";
inline constexpr const char* kTrayTooltip = "Marrowlight — MTG Arena companion";

// The words of the tray and of its one-time hint. The main window's page gives them in the language it
// shows (the Settings' language, or the desktop's for "system"), at its start and at every change of
// language; until it has, they are English.
struct TrayTexts {
  std::string open;        // "Open Marrowlight"
  std::string overlay;     // "In-game overlay"
  std::string quit;        // "Quit"
  std::string tooltip;     // "Marrowlight — MTG Arena companion"
  std::string hint_title;  // "Still running in the tray"
  std::string hint_body;
  bool operator==(const TrayTexts&) const = default;
};

// The longest text, in characters, a menu line, the tooltip and the hint's title may have; the
// hint's body may have kTrayHintBodyMax. The page's words are short; a longer one is refused.
inline constexpr size_t kTrayLineMax = 80;
inline constexpr size_t kTrayHintBodyMax = 400;

// The English words.
TrayTexts english_tray_texts();
// The words in use now. Any thread.
TrayTexts tray_texts();
// Makes `texts` the words in use and gives them to the tray when it exists (a tray made later takes
// them from the start). Event-loop thread, where the setup step makes the tray.
void set_tray_texts(platform::App& app, TrayTexts texts);
// The command's arguments `open`, `overlay`, `quit`, `tooltip`, `hintTitle` and `hintBody`, read in
// that order: each text, not blank, without control characters and within its length; else the
// rejection of the first one that is not.
platform::Result<TrayTexts> read_tray_texts(const platform::CommandArgs& args);

// "Open Marrowlight", "In-game overlay" (a check item marked when `overlay_on`), a separator, "Quit", in
// the words in use.
std::vector<platform::MenuItem> tray_menu(bool overlay_on);
// The tray as built by the setup step: the icon, the menu, the tooltip (in the words in use), no menu on
// the left click, both handlers.
platform::TrayConfig tray_config(const platform::RgbaImage& icon, bool overlay_on);

// Puts the English words back (reset_switches, for tests).
void reset_tray_texts();

// "show" shows "main"; "overlay" flips the overlay switch; "quit" sets QUITTING and exits with status 0.
void on_tray_menu(platform::App& app, const std::string& item_id);
// A left click (on release) focuses a visible "main", or shows it otherwise; everything else is ignored.
void on_tray_event(platform::App& app, const platform::TrayEvent& event);

}  // namespace shell
