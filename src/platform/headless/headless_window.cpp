/*
 * Simulates windows as plain records, so window calls can be logged, made to fail and read back
 * without a desktop. A handle sends each request or query to the loop through `call`, where
 * `check_locked` logs it and applies faults before the slot's record is changed or read under `m`.
 * Creating a window fills the record and raises the slot's generation, which is how older handles
 * with the same label are told apart. Closing goes through `deliver_event`, which lets the
 * program's handler prevent it.
 */
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/headless/backend_impl.h"

namespace platform::headless {
namespace {

// One window as the program holds it: every request and query goes through the loop, is logged in the
// window's slot and meets the faults the test set for it. A handle outlives its window: once the label
// was destroyed or created again, calls on it fail with "window not found".
class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessBackend::Impl* impl, std::string label, uint64_t generation)
      : impl_(impl), label_(std::move(label)), generation_(generation) {}

  const std::string& label() const override { return label_; }

  Result<void> show() override {
    // The first argument is the key for looking up a fault, the second the text written to the
    // log.
    return request("show", "show", [](WindowRecord& r) {
      r.visible = true;
      // A window that already has the focus keeps it; otherwise it gains it only if the
      // configuration both asks for and accepts the focus.
      r.focused = r.focused || (r.config.focused && r.config.accept_focus);
    });
  }
  Result<void> hide() override {
    return request("hide", "hide", [](WindowRecord& r) {
      r.visible = false;
      r.focused = false;
    });
  }
  Result<void> unminimize() override {
    return request("unminimize", "unminimize", [](WindowRecord& r) { r.minimized = false; });
  }
  Result<void> minimize() override {
    return request("minimize", "minimize", [](WindowRecord& r) {
      r.minimized = true;
      r.focused = false;
    });
  }
  Result<void> set_focus() override {
    // A window that refuses the focus is raised but stays unfocused, as on the desktop.
    return request("set_focus", "set_focus", [](WindowRecord& r) { r.focused = r.config.accept_focus; });
  }
  // Removes the window at once, without a CloseRequested event, so the program's handler has no
  // say. It does not use `request` because the entry in `windows` must go as well.
  Result<void> destroy() override {
    // The closure works on copies instead of `this`, since erasing the entry below may release the
    // last reference to this handle.
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<void>>(
        [impl, label, gen]() -> Result<void> {
          std::lock_guard<std::mutex> lock(impl->m);
          auto r = check_locked(impl, label, gen, "destroy", "destroy");
          if (!r.ok()) return make_error(r.error());
          // An ignored call reports success but leaves the window as it was; a test sees it only
          // in the log.
          if (r.value() == Fault::Ignore) return ok();
          impl->slots[label].record.exists = false;
          impl->slots[label].record.visible = false;
          impl->windows.erase(label);
          return ok();
        },
        make_error(kLoopEnded));
  }
  // Asks for the window to be closed. Success means the request was delivered, not that the window
  // is gone: the handler may have prevented it.
  Result<void> close() override {
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<void>>(
        [impl, label, gen]() -> Result<void> {
          {
            // The lock covers just the check. `deliver_event` locks `m` itself, and a std::mutex
            // must not be locked twice by one thread.
            std::lock_guard<std::mutex> lock(impl->m);
            auto r = check_locked(impl, label, gen, "close", "close");
            if (!r.ok()) return make_error(r.error());
            if (r.value() == Fault::Ignore) return ok();
          }
          WindowEvent event;
          event.kind = WindowEvent::Kind::CloseRequested;
          impl->deliver_event(label, event);
          return ok();
        },
        make_error(kLoopEnded));
  }
  Result<void> set_title(const std::string& title) override {
    // The log entry carries the argument while the fault key stays bare: title Main is logged as
    // set_title(Main), and a fault for set_title hits whatever the title.
    return request("set_title", "set_title(" + title + ")", [title](WindowRecord& r) { r.title = title; });
  }
  Result<void> set_always_on_top(bool on) override {
    return request("set_always_on_top", "set_always_on_top(" + flag(on) + ")",
                   [on](WindowRecord& r) { r.always_on_top = on; });
  }
  Result<void> set_skip_taskbar(bool skip) override {
    return request("set_skip_taskbar", "set_skip_taskbar(" + flag(skip) + ")",
                   [skip](WindowRecord& r) { r.skip_taskbar = skip; });
  }
  Result<void> set_ignore_cursor_events(bool ignore) override {
    return request("set_ignore_cursor_events", "set_ignore_cursor_events(" + flag(ignore) + ")",
                   [ignore](WindowRecord& r) { r.ignore_cursor_events = ignore; });
  }
  // Stored as given; the minimum and maximum size are recorded separately and do not clamp it.
  Result<void> set_inner_size(LogicalSize size) override {
    return request("set_inner_size", "set_inner_size(" + num(size.width) + "," + num(size.height) + ")",
                   [size](WindowRecord& r) { r.size = size; });
  }
  // An empty optional removes the limit and is logged as set_min_inner_size(none).
  Result<void> set_min_inner_size(std::optional<LogicalSize> size) override {
    return request("set_min_inner_size", "set_min_inner_size(" + size_text(size) + ")",
                   [size](WindowRecord& r) { r.min_size = size; });
  }
  Result<void> set_max_inner_size(std::optional<LogicalSize> size) override {
    return request("set_max_inner_size", "set_max_inner_size(" + size_text(size) + ")",
                   [size](WindowRecord& r) { r.max_size = size; });
  }
  Result<void> set_position(LogicalPosition position) override {
    return request("set_position", "set_position(" + num(position.x) + "," + num(position.y) + ")",
                   [position](WindowRecord& r) { r.position = position; });
  }
  // Position and size change in one locked step with a single log entry, so a query cannot see one
  // without the other.
  Result<void> set_bounds(LogicalPosition position, LogicalSize size) override {
    return request("set_bounds",
                   "set_bounds(" + num(position.x) + "," + num(position.y) + "," + num(size.width) + "," +
                       num(size.height) + ")",
                   [position, size](WindowRecord& r) {
                     r.position = position;
                     r.size = size;
                   });
  }
  Result<void> set_type_hint(WindowType type) override {
    return request("set_type_hint", "set_type_hint(" + type_text(type) + ")",
                   [type](WindowRecord& r) { r.type_hint = type; });
  }
  Result<void> set_fullscreen(bool on) override {
    return request("set_fullscreen", "set_fullscreen(" + flag(on) + ")",
                   [on](WindowRecord& r) { r.fullscreen = on; });
  }

  Result<bool> is_visible() override {
    return query<bool>("is_visible", [](WindowRecord& r) { return r.visible; });
  }
  Result<bool> is_minimized() override {
    return query<bool>("is_minimized", [](WindowRecord& r) { return r.minimized; });
  }
  Result<bool> is_focused() override {
    return query<bool>("is_focused", [](WindowRecord& r) { return r.focused; });
  }
  Result<bool> is_fullscreen() override {
    return query<bool>("is_fullscreen", [](WindowRecord& r) { return r.fullscreen; });
  }
  Result<PhysicalPosition> outer_position() override {
    return query<PhysicalPosition>("outer_position", [](WindowRecord& r) {
      // Logical to physical, with the fraction cut off toward zero: x 10.5 at scale 1.5 is 15.75
      // and becomes 15, and -10.5 becomes -15.
      return PhysicalPosition{static_cast<int32_t>(r.position.x * r.scale_factor),
                              static_cast<int32_t>(r.position.y * r.scale_factor)};
    });
  }
  Result<PhysicalSize> outer_size() override {
    return query<PhysicalSize>("outer_size", [](WindowRecord& r) { return physical(r); });
  }
  // The same value as `outer_size`, as no frame or title bar is modelled.
  Result<PhysicalSize> inner_size() override {
    return query<PhysicalSize>("inner_size", [](WindowRecord& r) { return physical(r); });
  }
  Result<double> scale_factor() override {
    return query<double>("scale_factor", [](WindowRecord& r) { return r.scale_factor; });
  }
  Result<std::optional<Monitor>> current_monitor() override {
    auto* impl = impl_;
    return query<std::optional<Monitor>>("current_monitor", [impl](WindowRecord& r) -> std::optional<Monitor> {
      // The window's top left corner alone decides, compared in physical pixels as the monitors'
      // bounds are.
      const double px = r.position.x * r.scale_factor;
      const double py = r.position.y * r.scale_factor;
      for (const auto& mon : impl->monitors) {
        // The right and bottom edges are excluded, so adjoining monitors do not both claim a
        // point. With a monitor 1920 wide at 0 and the next at 1920, a window at logical x 1280
        // and scale 1.5 gives 1920 and belongs to the second.
        if (px >= mon.position.x && py >= mon.position.y && px < mon.position.x + double(mon.size.width) &&
            py < mon.position.y + double(mon.size.height)) {
          return mon;
        }
      }
      // A corner outside all monitors falls back to the primary one. Without a valid primary index
      // the query still succeeds, with an empty value.
      if (impl->primary && *impl->primary < impl->monitors.size()) return impl->monitors[*impl->primary];
      return std::nullopt;
    });
  }

  // Looks up the slot, logs the call and answers the fault that applies (Fail and NoAnswer as errors).
  // Holds impl->m.
  static Result<Fault> check_locked(HeadlessBackend::Impl* impl, const std::string& label, uint64_t gen,
                                    const std::string& method, const std::string& entry) {
    // A label that has no slot fails without a log entry, as there is no log to write to.
    auto it = impl->slots.find(label);
    if (it == impl->slots.end()) return make_error(kWindowGone);
    Slot& slot = it->second;
    // Logged before the checks, so calls that fail, are ignored or come from an outdated handle
    // show up too.
    slot.log.push_back(entry);
    // Existence alone is not enough: if generation 1 was destroyed and the label created again as
    // generation 2, the record exists, yet a handle of generation 1 must not act on the new
    // window.
    if (slot.generation != gen || !slot.record.exists) return make_error(kWindowGone);
    auto f = slot.faults.find(method);
    // The lookup leaves the fault in the slot, so it also meets later calls to the same method.
    if (f == slot.faults.end()) return Fault::None;
    if (f->second.kind == Fault::Fail) return make_error(f->second.message);
    if (f->second.kind == Fault::NoAnswer) return make_error(kNoAnswer);
    // A fault stored with another kind than the two above is treated as Ignore.
    return Fault::Ignore;
  }

 private:
  // Cuts off fractions as the position does: 800.5 at scale 1.25 is 1000.625 and gives 1000.
  static PhysicalSize physical(const WindowRecord& r) {
    return PhysicalSize{static_cast<uint32_t>(r.size.width * r.scale_factor),
                        static_cast<uint32_t>(r.size.height * r.scale_factor)};
  }
  static std::string size_text(const std::optional<LogicalSize>& size) {
    return size ? num(size->width) + "," + num(size->height) : "none";
  }

  Result<void> request(const std::string& method, const std::string& entry,
                       std::function<void(WindowRecord&)> change) {
    // Everything the task needs is captured by value, so the closure does not depend on this
    // handle staying alive.
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<void>>(
        [impl, label, gen, method, entry, change]() -> Result<void> {
          std::lock_guard<std::mutex> lock(impl->m);
          auto r = check_locked(impl, label, gen, method, entry);
          if (!r.ok()) return make_error(r.error());
          // `change` runs with `m` held, so it must touch nothing but the record; calling a window
          // method from it would lock `m` again.
          if (r.value() != Fault::Ignore) change(impl->slots[label].record);
          return ok();
        },
        make_error(kLoopEnded));
  }

  // Counterpart of `request` for reading. The method name doubles as the log entry, and an Ignore
  // fault has no effect here: the true value is still answered.
  template <class T>
  Result<T> query(const std::string& method, std::function<T(WindowRecord&)> read) {
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<T>>(
        [impl, label, gen, method, read]() -> Result<T> {
          std::lock_guard<std::mutex> lock(impl->m);
          auto r = check_locked(impl, label, gen, method, method);
          if (!r.ok()) return make_error(r.error());
          return read(impl->slots[label].record);
        },
        make_error(kLoopEnded));
  }

  // Not owned: the backend must outlive the handles that are used.
  HeadlessBackend::Impl* const impl_;
  const std::string label_;
  const uint64_t generation_;  // which creation of `label_` this handle belongs to
};

}  // namespace

Result<WindowPtr> HeadlessBackend::Impl::create_window_on_loop(const WindowConfig& config) {
  // A fault set for creation ends the call before the slot is touched, so no "create" is logged
  // for it.
  if (auto f = app_fault("create_window")) return make_error(*f);
  std::lock_guard<std::mutex> lock(m);
  // Adds a slot for a new label. For a label used before it finds the old slot, whose log, faults
  // and generation carry on.
  Slot& slot = slots[config.label];
  slot.log.push_back("create");
  if (slot.record.exists) return make_error("a window labelled `" + config.label + "` already exists");
  // Built from scratch, so state of an earlier window with this label, such as fullscreen or
  // minimized, does not leak into the new one.
  WindowRecord r;
  r.config = config;
  r.exists = true;
  r.visible = config.visible;
  // A window created hidden starts unfocused whatever its configuration says; `show` can give it
  // the focus later.
  r.focused = config.visible && config.focused && config.accept_focus;
  r.always_on_top = config.always_on_top;
  r.skip_taskbar = config.skip_taskbar;
  r.type_hint = config.type_hint;
  r.title = config.title;
  if (config.inner_size) r.size = *config.inner_size;
  r.min_size = config.min_inner_size;
  r.max_size = config.max_inner_size;
  // An explicit position wins over centring; with neither, or without a valid primary monitor, the
  // record's default position stays.
  if (config.position) {
    r.position = *config.position;
  } else if (config.center && primary && *primary < monitors.size()) {
    const Monitor& mon = monitors[*primary];
    const double scale = mon.scale_factor;
    // The monitor is in physical pixels and the record in logical ones, so divide before centring.
    // For a 3840x2160 monitor at 0,0 with scale 2 and an 800x600 window: (1920 - 800) / 2 = 560
    // and (1080 - 600) / 2 = 240.
    r.position = LogicalPosition{mon.position.x / scale + (mon.size.width / scale - r.size.width) / 2,
                                 mon.position.y / scale + (mon.size.height / scale - r.size.height) / 2};
  }
  // Taken from the primary monitor even if the position lies on another one.
  if (primary && *primary < monitors.size()) r.scale_factor = monitors[*primary].scale_factor;
  slot.record = r;
  // Raised before the handle is made, so the new handle matches the slot and those from earlier
  // creations no longer do.
  ++slot.generation;
  auto window = std::make_shared<HeadlessWindow>(this, config.label, slot.generation);
  windows[config.label] = window;
  return std::static_pointer_cast<Window>(window);
}

// Hands the event to the program's handler and then carries out a close that was not prevented.
// Answers true only if the handler prevented it; a label without a window gives false and no
// handler call.
bool HeadlessBackend::Impl::deliver_event(const std::string& label, WindowEvent& event) {
  WindowPtr window;
  {
    std::lock_guard<std::mutex> lock(m);
    auto it = windows.find(label);
    if (it == windows.end()) return false;
    // The copied pointer keeps the window alive through the handler, even if the handler destroys
    // it.
    window = it->second;
  }
  // Called without `m`, which the window methods lock. The event goes by reference so that the
  // handler can set `close_prevented`.
  if (window_event_handler) window_event_handler(*app, *window, event);
  if (event.kind == WindowEvent::Kind::CloseRequested && !event.close_prevented) {
    std::lock_guard<std::mutex> lock(m);
    auto it = windows.find(label);
    // The handler may have destroyed the window and created another under the same label;
    // comparing the pointers keeps that new one from being closed in its place.
    if (it != windows.end() && it->second == window) {
      windows.erase(it);
      slots[label].record.exists = false;
      slots[label].record.visible = false;
    }
  }
  return event.close_prevented;
}

}  // namespace platform::headless
