// The mouse's light-mode codes. The model's mode list (display order) gives
// each mode index a device code; settings carry the code, the program and
// the lighting thread the index.
#pragma once

#include <cstdint>
#include <vector>

namespace nx::devices {

class MouseModeCodes {
  public:
    MouseModeCodes() = default;
    // codes[i]: the "value" of mode i of the list.
    explicit MouseModeCodes(std::vector<uint8_t> codes) : codes_(std::move(codes)) {}

    // Indices of 10 or more (the custom effects), and indices the list does
    // not hold, are written as the code of index 0.
    uint8_t CodeOfIndex(uint8_t index) const;
    // A code found in the list becomes its position; any other code stays.
    uint8_t IndexOfCode(uint8_t code) const;

    const std::vector<uint8_t>& Codes() const { return codes_; }

  private:
    std::vector<uint8_t> codes_;
};

}  // namespace nx::devices
