#pragma once

// The local side of file transfers: reading a file for upload, saving a received one, creating
// the directory a download goes into, and the names an application may pass.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/rpc_result.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

// Largest file an upload carries.
inline constexpr std::uintmax_t kUploadLimit = 1000000;

// Writes a whole file (see ReplaceFile); the message reaches only the log.
orva_impl::RpcResult SaveRawBytes(const std::filesystem::path& path,
                                  const std::vector<std::uint8_t>& bytes);

// Reads a file to upload and its CRC-32. `kind` names it in the texts ("trajectory file",
// "project file"). The path is opened once without waiting (see ReadRegularFile): only a regular
// file is read, and no more than the limit and one buffer. Throws std::invalid_argument (missing,
// unreadable, no regular file) or std::length_error (above the limit).
std::vector<std::uint8_t> LoadForUpload(const std::filesystem::path& path, std::string_view scope,
                                        std::string_view kind, std::int32_t& crc);

// Creates a directory with its missing parents; a failure becomes a filesystem_error whose
// message carries the scope's tag and the cause.
void CreateDirectories(const std::filesystem::path& directory, std::string_view scope);

// A file or project name from the application is joined to a local directory: refuses one that
// is absolute, has a ".." component or holds a NUL, with std::invalid_argument.
void CheckRelativeName(const std::string& name, std::string_view scope, std::string_view kind);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
