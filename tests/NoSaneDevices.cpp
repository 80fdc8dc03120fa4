// Linked into every test program: libsane is pointed at an empty
// configuration folder before any test runs, so that no test probes the
// machine's scanners (network backends take seconds and leak descriptors).
// Tests of the SANE bridge set up a folder of their own.
#include <cstdlib>

namespace {
const bool kNoSaneDevices = [] { return ::setenv("SANE_CONFIG_DIR", VELLUMIX_TEST_SANE_NONE, 1) == 0; }();
}  // namespace
