/*
 * Turns a plugin description into its fixed name by visiting the variant; the results are string
 * literals, so nobody has to free them.
 */
#include "platform/plugins.h"

namespace platform {

const char* plugin_name(const PluginSpec& spec) {
  // One overload per alternative and no catch-all: a type added to PluginSpec without its overload
  // here stops the build.
  struct Visitor {
    const char* operator()(const SingleInstancePlugin&) const { return "single-instance"; }
    const char* operator()(const OpenerPlugin&) const { return "opener"; }
    const char* operator()(const HttpPlugin&) const { return "http"; }
    const char* operator()(const StorePlugin&) const { return "store"; }
    const char* operator()(const UpdaterPlugin&) const { return "updater"; }
    const char* operator()(const ProcessPlugin&) const { return "process"; }
    const char* operator()(const AutostartPlugin&) const { return "autostart"; }
    const char* operator()(const WindowStatePlugin&) const { return "window-state"; }
    const char* operator()(const DeepLinkPlugin&) const { return "deep-link"; }
  };
  return std::visit(Visitor{}, spec);
}

}  // namespace platform
