// Where the tests find the third-party image suites and put their output files; shared by both
// test programs.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The folder of third-party image suites, or "" when it is absent.
std::string testdataDir();
// A line of the suites' EXPECTATIONS.tsv: a file (relative to the suites' folder), its format
// ("BMP", "PNG", ...) and what a decoder should make of it ("decode", "error" or "either").
struct SuiteExpectation {
    std::string path, format, expect;
};
// The lines of the table under root, comments and blank lines left out.
std::vector<SuiteExpectation> suiteExpectations(const std::string &root);
// Whether the library reads files of a format of that table at all.
bool loadableFormat(const std::string &format);

// A fresh empty folder for a test's output files.
std::string scratchDir(const std::string &name);

} // namespace testsupport
