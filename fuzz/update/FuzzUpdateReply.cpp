// libFuzzer target for the update service's replies: one input as the reply
// text of a device row and of the application row, and as a settings file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "update/UpdateCheck.h"
#include "update/UpdateService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reply buffer reads as a terminated text, whatever the bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t row = 0; row < nx::update::kUpdateProducts.size(); ++row) {
        nx::update::UpdateProductRow product = nx::update::kUpdateProducts[row];
        product.currentVersion = row == 3 ? 105 : 0x0105;
        const auto record = nx::update::ParseUpdateReply(product, size ? data[0] % 3 - 1 : 0, text.c_str());
        if (record.status != nx::update::kRowNeedUpdate && record.status != nx::update::kRowUpToDate)
            __builtin_trap();
        if (record.name.size() > size) __builtin_trap();
    }
    (void)nx::update::IniValue(text, "Update", "BaseUrl");
    return 0;
}
