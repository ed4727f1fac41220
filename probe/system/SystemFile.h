// The few file operations a whole file (a trace, a chart) and the logger's
// appended rows need, in the system's own calls so that nothing is opened
// that was not asked for, no existing file is ever reused where a new one
// is wanted, no link is followed, and every failure comes with the system's
// reason. One implementation per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Probe::SystemFile {

// A file descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNone = -1;

// Empty when path is free or an existing regular file (which a new file may
// replace); otherwise why it may not be replaced: a directory, a device, a
// link or anything else that is not a plain file.
std::string CheckTarget(const std::string& path);

// Creates path as a new file for writing, exclusively: never an existing
// file, never through a link. On failure returns kNone with the reason in
// why, and taken set when the name alone was in the way.
Handle CreateNew(const std::string& path, bool& taken, std::string& why);

// Writes all of data, or says why not.
bool Write(Handle file, const char* data, std::size_t size, std::string& why);

// Puts what was written on the disk and closes the file; the file is closed
// even when this fails.
bool SyncAndClose(Handle file, std::string& why);
void Close(Handle file);

// ---- a file appended to (the logger's rows) ----

// Opens path for appending and reading, creating it when it is not there
// (created says so), never through a link: a link is refused as "not a
// regular file". A device or a pipe opens as it is.
Handle OpenAppend(const std::string& path, bool& created, std::string& why);

// An advisory lock on a regular file for as long as it is open, so that a
// second logger on the same file is refused; false when another holds one.
// Readers are not kept out.
bool LockForAppend(Handle file);

bool IsRegular(Handle file);
std::uint64_t Size(Handle file);

// Up to size bytes from offset (fewer at the end of the file).
std::string ReadAt(Handle file, std::uint64_t offset, std::size_t size);

// Puts what was written on the disk. A pipe or a device has no disk to
// reach: its sync is not tried, and that is no failure.
bool Sync(Handle file, std::string& why);

// Whether path still names the open file (nothing was put in its place).
bool StillAt(Handle file, const std::string& path);

// Cuts a regular file back to size bytes and puts that on the disk.
bool Truncate(Handle file, std::uint64_t size);

// Removes path when it still names the open file, then closes the file.
// POSIX removes it while the file is open and locked, so that the name
// of a file that another logger opened meanwhile is never removed; Windows
// removes no open file, and none that another has open.
void RemoveAndClose(Handle file, const std::string& path);

// Puts from in the place of to, replacing a file there, in one step.
bool Replace(const std::string& from, const std::string& to, std::string& why);
void Remove(const std::string& path);

}  // namespace Probe::SystemFile
