/*
 * Serves the Orva file commands from the shared store that core.files() returns. Each handler
 * reaches the store only inside With or Edit, which run under the store's lock. Trajectories,
 * projects and meshes share SendFrom and StoreInto, and a pointer to a SimFiles member picks which
 * map is used. A download carries the file name, a CRC computed from the stored bytes, and the
 * bytes themselves. An upload is stored only after its bytes match the CRC given in its first int.
 */
#include "file_handlers.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "client/crc32.hpp"
#include "sim_core.hpp"

namespace ostrel::sim {
namespace {

using Request = OrvaProtocol::Request;
using Reply = OrvaProtocol::Reply;
using FileMap = std::map<std::string, FileBytes>;

// The file name a request carries as its text.
std::string NameIn(const Request& request) { return request.text().to_string(); }

// This is the client library's own CRC32, so both sides compute the checksum the same way.
std::uint32_t CrcOf(const FileBytes& bytes) { return orva_impl::Crc32(bytes.data(), bytes.size()); }

// A file goes out whole with its name and CRC, as the client's download checks them.
void Carry(const std::string& name, const FileBytes& bytes, Reply& reply) {
  reply.string_container() = {name};
  reply.int_container() = {static_cast<std::int32_t>(CrcOf(bytes))};
  reply.byte_container() = bytes;
}

bool SendFrom(SimCore& core, FileMap SimFiles::*files, const Request& request, Reply& reply) {
  return core.files().With([&](const SimFiles& store) {
    const FileMap& map = store.*files;
    const auto it = map.find(NameIn(request));
    // An unknown name refuses the request and leaves the reply empty.
    if (it == map.end()) return false;
    Carry(it->first, it->second, reply);
    return true;
  });
}

// An upload is kept only when its CRC matches its bytes.
bool StoreInto(SimCore& core, FileMap SimFiles::*files, const Request& request) {
  const auto& ints = request.int_container();
  const std::string name = NameIn(request);
  if (name.empty() || ints.empty()) return false;
  // The int is reinterpreted as unsigned, keeping its bits, so a CRC sent as -1 compares as
  // 0xFFFFFFFF.
  const auto crc = static_cast<std::uint32_t>(ints.front());
  if (CrcOf(request.byte_container()) != crc) return false;
  // Uploading a name that already exists replaces its bytes and the recorded CRC.
  core.files().Edit([&](SimFiles& store) {
    (store.*files)[name] = request.byte_container();
    store.received_crcs[name] = crc;
  });
  return true;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Without a stored description the reply carries nothing (the client finds no file name in it),
// so that a test may script the whole reply for this id.
bool SendModelDescription(SimCore& core, const Request& request, Reply& reply) {
  const std::string name = NameIn(request);
  // Only the serial followed by ".urdf" is answered, for example "Talvo4s-SIM01.urdf".
  if (name != core.options().serial + ".urdf") return false;
  // The description is copied out of the store so that building the reply happens outside the
  // lock.
  const std::string urdf = core.files().With([](const SimFiles& store) { return store.urdf; });
  if (!urdf.empty()) Carry(name, BytesOf(urdf), reply);
  return true;
}

bool ListTrajFiles(SimCore& core, const Request&, Reply& reply) {
  core.files().With([&](const SimFiles& store) {
    // The names come from a std::map, so the list is in sorted order.
    for (const auto& file : store.trajectories) reply.string_container().push_back(file.first);
  });
  return true;
}

bool StoreTrajFile(SimCore& core, const Request& request, Reply&) {
  return StoreInto(core, &SimFiles::trajectories, request);
}

bool SendTrajFile(SimCore& core, const Request& request, Reply& reply) {
  return SendFrom(core, &SimFiles::trajectories, request, reply);
}

bool ListProjects(SimCore& core, const Request&, Reply& reply) {
  static const std::string kProj = ".proj";
  core.files().With([&](const SimFiles& store) {
    for (const auto& file : store.project_files) {
      // Only ".proj" files are listed, without the suffix, so "cell.proj" is listed as "cell".
      // ".plan" files are stored but never listed.
      if (EndsWith(file.first, kProj)) {
        reply.string_container().push_back(file.first.substr(0, file.first.size() - kProj.size()));
      }
    }
  });
  return true;
}

bool StoreProjectFile(SimCore& core, const Request& request, Reply&) {
  const std::string name = NameIn(request);
  // Project uploads must end in ".proj" or ".plan"; any other name is refused before its CRC is
  // checked.
  if (!EndsWith(name, ".proj") && !EndsWith(name, ".plan")) return false;
  return StoreInto(core, &SimFiles::project_files, request);
}

bool SendProjectFile(SimCore& core, const Request& request, Reply& reply) {
  return SendFrom(core, &SimFiles::project_files, request, reply);
}

bool SendMeshFile(SimCore& core, const Request& request, Reply& reply) {
  return SendFrom(core, &SimFiles::meshes, request, reply);
}

}  // namespace

void AddFileHandlers(HandlerTable<OrvaProtocol>& table) {
  table[5] = &SendModelDescription;
  table[60] = &ListTrajFiles;
  table[61] = &StoreTrajFile;
  table[62] = &SendTrajFile;
  table[63] = &ListProjects;
  table[64] = &StoreProjectFile;
  table[65] = &SendProjectFile;
  table[66] = &SendMeshFile;
}

}  // namespace ostrel::sim
