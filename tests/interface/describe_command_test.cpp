// The host's describe command: a module's generator interface, as the attribute manager lays it out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "c4d.h"
#include "describe_command.h"

namespace {

// The path is built from the build-time definition VANTOREL_MODULE_DIR, so these tests load the
// module from wherever the build placed it.
std::string Module() { return std::string(VANTOREL_MODULE_DIR) + "/QPX Vantorel.xdl64"; }

TEST(DescribeCommand, PrintsTheTreeForTheGivenValues) {
  ClearObjectPlugins();  // the module registers the generator itself
  DescribeOptions options;
  options.module = Module();
  // Each pair sets a parameter id to a value before the tree is printed, so the entries and greyed
  // marks checked below are expected for these three values.
  options.values = {{2054, 1}, {2001, 6}, {10002, 0}};
  std::ostringstream out, err;
  ASSERT_EQ(RunDescribe(options, out, err), 0) << err.str();
  const std::string text = out.str();
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // tab, its first group and the seed entry, each level indented two more spaces.
  EXPECT_EQ(text.rfind("tab 2000 \"Vantorel\"\n  group 2079\n    int 2007 \"Seed            \"\n", 0), 0u) << text;
  EXPECT_NE(text.find("    button 2118 \"Hide Sources\"\n"), std::string::npos);
  EXPECT_NE(text.find("  group 2158\n    link 2010 \"Link\"\n    button 2022 \"Create\"\n"), std::string::npos);
  EXPECT_NE(text.find("    float 2125 \"Force                     \" (greyed)\n"), std::string::npos);
  EXPECT_NE(text.find("      int 2138 \"Colorize                   \" (greyed)\n"), std::string::npos);
  EXPECT_NE(text.find("      button 2161 \"\" (bitmap)\n"), std::string::npos);
  EXPECT_EQ(GetRegisteredObjectPlugins().size(), 0u);  // nothing is left pointing into the unloaded module
}

TEST(DescribeCommand, AMissingModuleIsReported) {
  DescribeOptions options;
  options.module = std::string(VANTOREL_MODULE_DIR) + "/missing.xdl64";
  std::ostringstream out, err;
  // Return code 2 reports the missing file, and the output stream stays empty.
  EXPECT_EQ(RunDescribe(options, out, err), 2);
  EXPECT_NE(err.str().find("module file not found"), std::string::npos);
  EXPECT_TRUE(out.str().empty());
}

}  // namespace
