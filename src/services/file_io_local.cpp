/*
 * Implements the local half of file transfers: saving downloaded bytes through ReplaceFile,
 * reading an upload with its size limit and CRC, creating target directories, and vetting names
 * that come from the application. Read failures and refused names are thrown as tagged exceptions,
 * while a failed save is returned as an RpcResult and logged.
 */
#include "services/file_io_local.hpp"

#include <stdexcept>
#include <system_error>

#include "base/read_regular_file.hpp"
#include "base/replace_file.hpp"
#include "client/crc32.hpp"
#include "logger/logger.hpp"
#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

namespace fs = std::filesystem;
using middleware2::Logger;
using orva_impl::Failed;
using orva_impl::RpcResult;
using orva_impl::Succeeded;

RpcResult SaveRawBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // Only ReplaceFile's boolean result is used, and the path reaches only the debug log, not the
  // returned message.
  if (base::ReplaceFile(path, bytes.data(), bytes.size())) return Succeeded();
  Logger::LogDebugFormat("Failed to save raw bytes to file [{}]", path.string());
  return Failed("Failed to save raw bytes to file");
}

std::vector<std::uint8_t> LoadForUpload(const fs::path& path, std::string_view scope,
                                        std::string_view kind, std::int32_t& crc) {
  const auto not_loaded = [&] {
    return std::invalid_argument(
        Tagged(scope, "Failed to load " + std::string(kind) + " [" + path.string() + "]"));
  };
  const auto over_limit = [&](std::uintmax_t size) {
    return std::length_error(Tagged(scope, "Size of the " + std::string(kind) + " [" +
                                               path.string() + "] has exceeded limit (" +
                                               std::to_string(size) + "/" +
                                               std::to_string(kUploadLimit) + " bytes)"));
  };
  std::string content;
  const base::RegularFileRead read = base::ReadRegularFile(path, kUploadLimit, content);
  // The size in the over-limit text is the one ReadRegularFile reported; any other status that is
  // not kRead becomes the invalid_argument load text.
  if (read.status == base::RegularFileRead::Status::kTooLarge) throw over_limit(read.size);
  if (read.status != base::RegularFileRead::Status::kRead) {
    Logger::LogDebugFormat("Failed to read file [{}]", path.string());
    throw not_loaded();
  }
  std::vector<std::uint8_t> bytes(content.begin(), content.end());
  // The CRC is computed over the same bytes that are returned and passed on as int32_t.
  crc = static_cast<std::int32_t>(orva_impl::Crc32(bytes.data(), bytes.size()));
  return bytes;
}

void CreateDirectories(const fs::path& directory, std::string_view scope) {
  try {
    fs::create_directories(directory);
  } catch (const fs::filesystem_error& cause) {
    // The rethrow keeps the cause's two paths and error code and adds the tag in front of the
    // cause's message.
    throw fs::filesystem_error(
        Tagged(scope, "Failed to create directory [" + directory.string() + "]: " + cause.what()),
        cause.path1(), cause.path2(), cause.code());
  }
}

void CheckRelativeName(const std::string& name, std::string_view scope, std::string_view kind) {
  const fs::path path(name);
  bool refused = path.is_absolute() || name.find('\0') != std::string::npos;
  // Components are compared whole, so "a/../b" is refused while "a..b" passes.
  for (const fs::path& part : path) refused = refused || part == "..";
  if (refused) {
    throw std::invalid_argument(
        Tagged(scope, "Invalid " + std::string(kind) + " name [" + name + "]"));
  }
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
