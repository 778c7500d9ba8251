#include "messages/payload.hpp"

#include <fastcdr/FastBuffer.h>
#include <fastcdr/exceptions/BadParamException.h>
#include <fastcdr/exceptions/Exception.h>

#include <algorithm>
#include <new>

namespace ostrel::messages {

namespace wire {

void RequireBytes(Cdr& cdr, std::size_t count) {
  Cdr::state before = cdr.getState();
  if (!cdr.jump(count)) {
    throw eprosima::fastcdr::exception::NotEnoughMemoryException(
        eprosima::fastcdr::exception::NotEnoughMemoryException::NOT_ENOUGH_MEMORY_MESSAGE_DEFAULT);
  }
  cdr.setState(before);
}

void ReadBools(Cdr& cdr, bool* values, std::size_t count) {
  std::uint8_t bytes[32];
  for (std::size_t done = 0; done < count;) {
    const std::size_t chunk = std::min(count - done, sizeof(bytes));
    cdr.deserializeArray(bytes, chunk);
    for (std::size_t i = 0; i < chunk; ++i) {
      if (bytes[i] > 1) {
        throw eprosima::fastcdr::exception::BadParamException("bool byte is neither 0 nor 1");
      }
      values[done + i] = bytes[i] == 1;
    }
    done += chunk;
  }
}

std::string_view ReadTextChars(Cdr& cdr) {
  std::uint32_t length = 0;
  cdr >> length;
  const char* chars = cdr.getCurrentPosition();
  if (length == 0) return {chars, 0};
  RequireBytes(cdr, length);
  // Skip all but the last byte, then read that one through the serializer: it tracks the size
  // of the last item read to decide on alignment, and a bare jump would leave it at 4.
  cdr.jump(length - 1);
  char last = 0;
  cdr >> last;
  return {chars, last == '\0' ? length - 1 : length};
}

}  // namespace wire

namespace detail {

namespace {
// Byte 1 of the header: bit 0 is the byte order, bit 1 the parameter-list flag.
constexpr std::uint8_t kKnownRepresentationBits = 0x03;
constexpr std::size_t kHeaderSize = 4;
}  // namespace

bool Encode(const void* message, WriteFn write, std::uint8_t* buffer, std::size_t capacity,
            std::size_t* length, bool* big_endian) {
  try {
    eprosima::fastcdr::FastBuffer fast_buffer(reinterpret_cast<char*>(buffer), capacity);
    eprosima::fastcdr::Cdr cdr(fast_buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN,
                               eprosima::fastcdr::Cdr::DDS_CDR);
    if (big_endian != nullptr) {
      *big_endian = cdr.endianness() == eprosima::fastcdr::Cdr::BIG_ENDIANNESS;
    }
    cdr.serialize_encapsulation();
    write(cdr, message);
    *length = cdr.getSerializedDataLength();
    return true;
  } catch (const eprosima::fastcdr::exception::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Decode(const std::uint8_t* data, std::size_t length, void* message, ReadFn read,
            bool* big_endian) {
  if (length < kHeaderSize || data[0] != 0 || (data[1] & ~kKnownRepresentationBits) != 0) {
    return false;
  }
  try {
    // The decoder only reads; FastBuffer merely lacks a const constructor.
    eprosima::fastcdr::FastBuffer fast_buffer(
        const_cast<char*>(reinterpret_cast<const char*>(data)), length);
    eprosima::fastcdr::Cdr cdr(fast_buffer, eprosima::fastcdr::Cdr::DEFAULT_ENDIAN,
                               eprosima::fastcdr::Cdr::DDS_CDR);
    cdr.read_encapsulation();
    if (big_endian != nullptr) {
      *big_endian = cdr.endianness() == eprosima::fastcdr::Cdr::BIG_ENDIANNESS;
    }
    read(cdr, message);
    return true;
  } catch (const eprosima::fastcdr::exception::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace detail
}  // namespace ostrel::messages
