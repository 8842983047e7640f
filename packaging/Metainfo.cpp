// Writes the AppStream metainfo from its template: the line holding
// @MODALIASES@ becomes one <modalias> per product of the device table (with
// the template line's indent), @VERSION@ the program's version.
//   nx-metainfo TEMPLATE VERSION > FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kinds/DeviceKinds.h"

namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: nx-metainfo TEMPLATE VERSION\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "nx-metainfo: cannot read %s\n", argv[1]);
        return 1;
    }
    bool placed = false;
    std::string line;
    std::ostringstream out;
    while (std::getline(in, line)) {
        const size_t at = line.find("@MODALIASES@");
        if (at == std::string::npos) {
            ReplaceAll(line, "@VERSION@", argv[2]);
            out << line << '\n';
            continue;
        }
        placed = true;
        const std::string indent = line.substr(0, at);
        // The kernel's USB modalias spells the ids in upper-case hex.
        char alias[64];
        for (const nx::ProductRow& product : nx::kProducts) {
            std::snprintf(alias, sizeof alias, "usb:v%04Xp%04X*", product.id.vendorId,
                          product.id.productId);
            out << indent << "<modalias>" << alias << "</modalias>\n";
        }
    }
    if (!placed) {
        std::fprintf(stderr, "nx-metainfo: %s has no @MODALIASES@ line\n", argv[1]);
        return 1;
    }
    std::fputs(out.str().c_str(), stdout);
    return 0;
}
