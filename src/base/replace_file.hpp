#pragma once

// Writing a whole local file so that a failure never leaves it truncated or half written.

#include <cstddef>
#include <filesystem>

namespace ostrel::base {

// Writes `size` bytes as the whole content of `target`. Returns whether it succeeded; a failure
// leaves the target's old content, except where the kernel reports an error in the middle of an
// in-place rewrite (an I/O error, say). A content larger than the file-size limit
// (RLIMIT_FSIZE) fails every save before anything is written, so SIGXFSZ is never raised.
//
// A regular file, or a missing one, gets the content in a new file beside it that nobody else
// can open while it is written (made without a name where the file system allows), with the old
// file's owner, group and permissions and no ACL: the access ACL that the new file takes from
// the directory's default ACL is removed before it gets a name. A missing file keeps what the
// directory gives any new file (the default permissions, or its default ACL). Once written and
// flushed it is renamed over the target and the directory flushed, so a save reported as done
// survives a power loss. The temporary name it has for the rename, or from the start where the
// file system makes no unnamed files, is hidden and random (".ostrel-", 16 hex digits, ".tmp"),
// so that other users of a shared directory cannot take it beforehand.
//
// Where a rename would show as a different file (another hard link, an extended attribute or
// ACL entry of the old file, an attribute other than an ACL that the new file was given, an
// owner the saver cannot give) or is not allowed (EACCES, EPERM, EBUSY), the existing file is
// rewritten in place instead, after the room for the new content has been claimed, so that a
// full disk fails it before the first byte changes: with fallocate, or, on a file system without
// it (ext2, NFSv3), by writing zeros past the old end and flushing them. A failed claim gives the
// room back, the file cut to its old size. Any other failure to make the new file (no space or
// inodes left, a read-only file system, an I/O error) fails the save and leaves the target as it
// was.
//
// A symbolic link is not resolved here: the kernel opens the path for writing, so its link
// protections apply, and the file it reaches is rewritten in place (made when the link leads
// nowhere, as a plain open would). A regular file the saver may not write, and anything else (a
// directory, a FIFO, a device), is refused without waiting.
bool ReplaceFile(const std::filesystem::path& target, const void* data, std::size_t size);

}  // namespace ostrel::base
