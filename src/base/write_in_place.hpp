#pragma once

// Rewriting a regular file through its own inode, so that its links, owner, permissions and
// extended attributes stay, without tearing it when the disk is full.

#include <cstddef>

#include "base/unique_fd.hpp"

namespace ostrel::base {

// Writes `size` bytes at the file offset of `fd`, resuming after short writes. False, with errno
// set, on the first error.
bool WriteAll(int fd, const void* data, std::size_t size);

// Makes `size` bytes the whole content of `file`, a regular file open for writing at offset 0,
// then flushes it and closes it. Returns whether it succeeded.
//
// Before its first old byte changes, every byte to be written is held, so that a full disk fails
// the save with the old content whole:
// - With fallocate (ext4, XFS, tmpfs), over the whole new length, holes included, and blocks
//   the file shares with a copy (a reflink on XFS) unshared, as an overwrite of those needs new
//   ones. XFS asks room for the whole length, even where the file has its blocks. A failure frees
//   the blocks it kept past the end (ext4 keeps them) by a cut at the size read again just before,
//   so that bytes another writer appended meanwhile stay; blocks it gave to holes stay held.
// - Without fallocate (ext2, NFSv3), by writing zeros over every hole below the new length,
//   found by reading the file (a hole reads as zeros, and zeros written over zeros change no
//   byte), and past the old end, then flushing (NFS reports a full disk only then). A file the
//   saver may not read, or any without /proc, fails here. A failure cuts off the zeros written past
//   the end, unless the size has changed since; those written into holes stay.
// - On a copy-on-write file system (btrfs), where every overwritten block needs a new one and
//   fallocate holds nothing for it, the new content is first written whole into an unnamed
//   temporary file in `dir` and flushed, then cloned over the file's content in one step
//   (FICLONE), which keeps the inode and needs no new data block, and the file is cut to length.
//   The temporary gets the file's no-copy-on-write flag (chattr +C), as btrfs clones only between
//   files that agree on it; to gain it, it first loses the compression flag it took from `dir`
//   (chattr +c or +m, or the compression property), with which btrfs refuses it. A full disk, a
//   directory that takes no new file (`dir` -1: the file's own directory, found through /proc),
//   or a temporary that still disagrees on the flag fails the save before the file changes.
//
// What remains: an I/O error, a power cut or a kill during the rewrite itself, or during the cut
// after the clone, leaves the file part new; so may a clone that fails, which nothing here
// undoes. Another writer's bytes written during the save are overwritten, and bytes it appends
// between the size read again and the cut of a failed claim are cut.
bool WriteInPlace(int dir, UniqueFd file, const void* data, std::size_t size);

}  // namespace ostrel::base
