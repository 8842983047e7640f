// Building blocks for declaring device memory: a field names where a value
// sits in a block, how many bytes it takes and in which byte order they are
// stored. Every block the device code and the simulator exchange is declared
// with these, once, in this folder.
//
// Reading a field from a block too short to hold it gives 0 (or zero bytes),
// and writing one leaves such a block untouched, so a short reply can never
// be read or written past its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace nx::protocol {

enum class ByteOrder : uint8_t { kLittle, kBig };

// An unsigned integer of sizeof(T) bytes at Offset.
template <size_t Offset, typename T, ByteOrder Order = ByteOrder::kLittle>
struct Field {
    static_assert(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>,
                  "a field holds an unsigned integer");
    using Type = T;
    static constexpr size_t kOffset = Offset;
    static constexpr size_t kWidth = sizeof(T);
    static constexpr size_t kEnd = Offset + kWidth;
    static constexpr ByteOrder kOrder = Order;

    static constexpr T Get(std::span<const uint8_t> block) {
        if (block.size() < kEnd) return 0;
        T value = 0;
        for (size_t i = 0; i < kWidth; ++i) {
            // Most significant byte first.
            const size_t at = Order == ByteOrder::kLittle ? kEnd - 1 - i : kOffset + i;
            value = T((uint64_t(value) << 8) | block[at]);
        }
        return value;
    }

    // False (and nothing written) when the block is too short.
    static constexpr bool Put(std::span<uint8_t> block, T value) {
        if (block.size() < kEnd) return false;
        uint64_t rest = value;
        for (size_t i = 0; i < kWidth; ++i) {
            // Least significant byte first.
            const size_t at = Order == ByteOrder::kLittle ? kOffset + i : kEnd - 1 - i;
            block[at] = uint8_t(rest & 0xFF);
            rest >>= 8;
        }
        return true;
    }
};

// Count bytes taken as they are, at Offset.
template <size_t Offset, size_t Count>
struct Bytes {
    static_assert(Count > 0);
    using Type = std::array<uint8_t, Count>;
    static constexpr size_t kOffset = Offset;
    static constexpr size_t kWidth = Count;
    static constexpr size_t kEnd = Offset + Count;

    // All zero when the block is too short.
    static constexpr Type Get(std::span<const uint8_t> block) {
        Type out{};
        if (block.size() < kEnd) return out;
        for (size_t i = 0; i < Count; ++i) out[i] = block[kOffset + i];
        return out;
    }

    static constexpr bool Put(std::span<uint8_t> block, const Type& value) {
        if (block.size() < kEnd) return false;
        for (size_t i = 0; i < Count; ++i) block[kOffset + i] = value[i];
        return true;
    }

    // The bytes in place; empty when the block is too short.
    template <typename Range>
    static constexpr auto View(Range&& block) {
        auto whole = std::span(block);
        using Span = std::span<typename decltype(whole)::element_type>;
        if (whole.size() < kEnd) return Span();
        return Span(whole.subspan(kOffset, Count));
    }
};

// Count records of the block type Record, one after the other from Offset.
// Record declares its own fields and its size kSize.
template <size_t Offset, typename Record, size_t Count>
struct Records {
    static_assert(Count > 0 && Record::kSize > 0);
    using Element = Record;
    static constexpr size_t kOffset = Offset;
    static constexpr size_t kCount = Count;
    static constexpr size_t kStride = Record::kSize;
    static constexpr size_t kWidth = Count * kStride;
    static constexpr size_t kEnd = Offset + kWidth;

    // Record i in place, for its own fields; empty when i is not below Count
    // or the block is too short to hold that record.
    template <typename Range>
    static constexpr auto At(Range&& block, size_t i) {
        auto whole = std::span(block);
        using Span = std::span<typename decltype(whole)::element_type>;
        if (i >= Count || whole.size() < kOffset + (i + 1) * kStride) return Span();
        return Span(whole.subspan(kOffset + i * kStride, kStride));
    }
};

// True when every field ends within Size bytes and no two fields share a
// byte. Blocks use it in a static_assert over all their fields.
template <size_t Size, typename... Fields>
constexpr bool FieldsFit() {
    constexpr size_t count = sizeof...(Fields);
    if constexpr (count == 0) {
        return true;
    } else {
        constexpr size_t begin[] = {Fields::kOffset...};
        constexpr size_t end[] = {Fields::kEnd...};
        for (size_t i = 0; i < count; ++i) {
            if (end[i] > Size) return false;
            for (size_t j = i + 1; j < count; ++j)
                if (begin[i] < end[j] && begin[j] < end[i]) return false;
        }
        return true;
    }
}

}  // namespace nx::protocol
