// Feeds arbitrary bytes to the readers of the companion windows' geometry files. A file must either be
// refused or read into a record whose file form reads back to the same record; whatever it holds, the
// position a window would be sent is a finite number inside the display's coordinate range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "companion/stored_positions.h"
#include "companion/window_slot.h"

namespace {

void check_position(double x, double y) {
  platform::LogicalPosition p = companion::screen_position(x, y);
  for (double v : {p.x, p.y}) {
    if (!std::isfinite(v) || v < companion::kMinCoordinate || v > companion::kMaxCoordinate) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto xy = companion::read_position(text)) {
    check_position(xy->first, xy->second);
    auto again = companion::read_position(companion::position_file_text(xy->first, xy->second));
    if (!again || *again != *xy) std::abort();
  }
  if (auto g = overlay::read_overlay_geometry(text)) {
    check_position(g->x, g->y);
    if (!(g->width >= overlay::kMinWidth && g->width <= overlay::kMaxWidth)) std::abort();
    if (!(g->height >= overlay::kMinExpandedHeight && g->height <= overlay::kMaxHeight)) std::abort();
    auto again = overlay::read_overlay_geometry(overlay::overlay_geometry_file_text(*g));
    if (!again || !(*again == *g)) std::abort();
  }
  return 0;
}
