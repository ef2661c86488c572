// The network tests run inside their own private network (net_lab.h). The namespaces must be made
// before any thread starts, so this happens before GoogleTest runs anything; a test that needs the
// servers fails with the reason when they could not be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "net/net_lab.h"

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
  if (!listing) {
    std::string failure = net_test::enter_private_network();
    if (!failure.empty()) std::fprintf(stderr, "no private network for the network tests: %s\n", failure.c_str());
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
