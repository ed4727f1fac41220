// Files on Windows: CreateFileA with CREATE_NEW, WriteFile,
// FlushFileBuffers, MoveFileExA with MOVEFILE_REPLACE_EXISTING; the rows'
// file with FILE_APPEND_DATA and FILE_FLAG_OPEN_REPARSE_POINT, LockFileEx,
// and cut back through ReOpenFile.
//
// Names reach the system as the program got them (the ANSI code page, as
// its command line), so the A functions throughout.
#include "probe/system/SystemFile.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace Probe::SystemFile {
namespace {

std::string Reason(DWORD error)
{
    std::string text = std::system_category().message(static_cast<int>(error));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

HANDLE Native(Handle file) { return reinterpret_cast<HANDLE>(file); }

// CON, PRN, AUX, NUL, COM0..9, LPT0..9 (any case, any extension) name
// devices wherever they stand in a path.
bool IsDeviceName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/:");
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           std::isdigit(static_cast<unsigned char>(base[3]));
}

}  // namespace

std::string CheckTarget(const std::string& path)
{
    if (IsDeviceName(path))
        return "a device, not a file";
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "" : Reason(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "Is a directory";
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return "not a regular file";
    return "";
}

Handle CreateNew(const std::string& path, bool& taken, std::string& why)
{
    // Delete sharing lets a console event remove the file while it is open.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        why = Reason(error);
        return kNone;
    }
    taken = false;
    return reinterpret_cast<Handle>(file);
}

bool Write(Handle file, const char* data, std::size_t size, std::string& why)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(Native(file), data, chunk, &written, nullptr)) {
            why = Reason(GetLastError());
            return false;
        }
        if (written == 0) {
            why = Reason(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool SyncAndClose(Handle file, std::string& why)
{
    const bool flushed = FlushFileBuffers(Native(file)) != 0;
    if (!flushed)
        why = Reason(GetLastError());
    const bool closed = CloseHandle(Native(file)) != 0;
    if (flushed && !closed)
        why = Reason(GetLastError());
    return flushed && closed;
}

void Close(Handle file) { CloseHandle(Native(file)); }

Handle OpenAppend(const std::string& path, bool& created, std::string& why)
{
    // No delete sharing: the file cannot be put aside while the logger has it.
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA | GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = Reason(GetLastError());
        return kNone;
    }
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(file);
        why = "not a regular file";
        return kNone;
    }
    return reinterpret_cast<Handle>(file);
}

bool LockForAppend(Handle file)
{
    // One byte far beyond any end the file will reach: writers of the rows
    // are kept out, readers of them are not.
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    return LockFileEx(Native(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

bool IsRegular(Handle file) { return GetFileType(Native(file)) == FILE_TYPE_DISK; }

std::uint64_t Size(Handle file)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(Native(file), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

std::string ReadAt(Handle file, std::uint64_t offset, std::size_t size)
{
    std::string data(size, '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(Native(file), data.data(), static_cast<DWORD>(size), &read, &at))
        read = 0;
    data.resize(read);
    return data;
}

bool Sync(Handle file, std::string& why)
{
    if (!IsRegular(file) || FlushFileBuffers(Native(file)))
        return true;
    why = Reason(GetLastError());
    return false;
}

// The file is open without delete sharing: nothing can have taken its name.
bool StillAt(Handle, const std::string&) { return true; }

// The rows' handle appends only: a second one, opened from it, may set the
// end of the file.
bool Truncate(Handle file, std::uint64_t size)
{
    const HANDLE writer = ReOpenFile(Native(file), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    if (writer == INVALID_HANDLE_VALUE)
        return false;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end) && FlushFileBuffers(writer);
    CloseHandle(writer);
    return ok;
}

// Closed first: a file that another logger opened after this close is
// not removed, since it holds it without delete sharing.
void RemoveAndClose(Handle file, const std::string& path)
{
    CloseHandle(Native(file));
    DeleteFileA(path.c_str());
}

bool Replace(const std::string& from, const std::string& to, std::string& why)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    why = Reason(GetLastError());
    return false;
}

void Remove(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace Probe::SystemFile
