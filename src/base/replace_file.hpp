#pragma once

// Writing a whole local file so that a failure never leaves it truncated or half written.

#include <cstddef>
#include <filesystem>

namespace ostrel::base {

// Writes `size` bytes as the whole content of `target`. Returns whether it succeeded; a failure
// leaves every old byte of the target, but for what a rewrite in place cannot rule out (below).
// A content larger than the file-size limit (RLIMIT_FSIZE) fails every save before anything is
// written, so SIGXFSZ is never raised.
//
// A regular file, or a missing one, gets the content in a new file beside it that nobody else
// can open while it is written (made without a name where the file system allows). A
// replacement takes the old file's owner, group, permissions and extended attributes (ACL
// entries, security labels, user attributes; not file capabilities, which any write drops), and
// never keeps the access ACL it took from the directory's default ACL where the old file had
// none. Attributes hidden from the saver ("trusted." ones, to a saver without CAP_SYS_ADMIN) are
// not seen, so not copied. A missing file keeps what the directory gives any new file (the
// default permissions, or its default ACL). Once written and flushed it is renamed over the
// target and the directory flushed, so a save reported as done survives a power loss. The
// temporary name it has for the rename, or from the start where the file system makes no
// unnamed files, is hidden and random (".ostrel-", 16 hex digits, ".tmp"), so that other users
// of a shared directory cannot take it beforehand. A failure to make the new file (no space or
// inodes left, a read-only file system, an I/O error) fails the save with the target as it was.
//
// Rewritten in place instead, through its own inode, which keeps everything but the content:
// - a file with other hard links;
// - the file a symbolic link leads to;
// - a file with an attribute the saver may not read or give (a security label, say), or whose
//   new file was given one the old file lacks;
// - a file the saver may not replace by a rename: an owner it cannot give, a rename it may not
//   make (EACCES, EPERM, EBUSY).
// Every byte to be written is claimed before the first old byte changes, so that a full disk
// fails the save with the old content whole on ext2, ext4, tmpfs, XFS and btrfs alike: by
// fallocate, holes included, blocks shared with a copy (XFS reflinks) unshared; without fallocate
// (ext2, NFSv3), by zeros written over the holes and past the end; on btrfs, where every overwrite
// needs new blocks, by writing the new content into a temporary file in the file's directory first
// and cloning it over the file's content (btrfs is known by its file-system type: seen through
// overlayfs it is not, and a full disk can still tear the file there). Where it cannot claim so, it
// fails before anything changes: on btrfs for a directory that takes no new file from the saver
// or a temporary that cannot get the file's no-copy-on-write flag; without fallocate for a file the
// saver may not read. A failed claim gives back the room it took past the end, and only that: bytes
// another writer appended meanwhile stay. What remains: an I/O error, a kill or a power cut during
// the rewrite itself, or a failure of btrfs's clone or of the cut to length after it, can leave the
// file part new; another writer's bytes are overwritten, or cut when appended in the instant
// between the size read again and the cut of a failed claim. write_in_place.hpp has the details.
//
// A symbolic link is not resolved here: the kernel opens the path for writing, so its link
// protections apply, and the file it reaches is rewritten in place (made when the link leads
// nowhere, as a plain open would). A regular file the saver may not write, and anything else (a
// directory, a FIFO, a device), is refused without waiting.
bool ReplaceFile(const std::filesystem::path& target, const void* data, std::size_t size);

}  // namespace ostrel::base
