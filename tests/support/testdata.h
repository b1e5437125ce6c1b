// Where the tests find the third-party image suites and put their output files; shared by both
// test programs.
#pragma once

#include <string>

namespace testsupport {

// The folder of third-party image suites, or "" when it is absent.
std::string testdataDir();
// A fresh empty folder for a test's output files.
std::string scratchDir(const std::string &name);

} // namespace testsupport
