#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "kinds/DeviceKinds.h"

namespace nx {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The generated rule grants access to exactly the products of the table, and
// the copy shipped in the source tree is the generated one.
TEST(UdevRule, CoversExactlyTheTableProducts) {
    const std::string rule = ReadAll(NXRB31_UDEV_RULE);
    ASSERT_FALSE(rule.empty());
    std::set<std::pair<unsigned, unsigned>> inRule, inTable;
    const std::regex line(R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess")re");
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), line); it != std::sregex_iterator(); ++it)
        inRule.insert({std::stoul((*it)[1], nullptr, 16), std::stoul((*it)[2], nullptr, 16)});
    for (const auto& row : kDeviceInterfaceTable) inTable.insert({row.vendorId, row.productId});
    EXPECT_EQ(inRule, inTable);
    EXPECT_EQ(ReadAll(NXRB31_SOURCE_RULE), rule) << "packaging/70-nx-rb31.rules is out of date";
}

}  // namespace
}  // namespace nx
