#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel {
namespace orva_impl {

// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320), as the robot checks file transfers.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

}  // namespace orva_impl
}  // namespace ostrel
