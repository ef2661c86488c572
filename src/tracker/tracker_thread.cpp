#include "tracker/tracker_thread.h"

namespace tracker {

void start(platform::App&) {}

}  // namespace tracker
