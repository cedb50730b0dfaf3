#include "platform/files.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <random>

namespace quenvo::platform {

std::optional<NewFile> createUniqueFile(const std::string& folder, const std::string& stem) {
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/') {
        base.push_back('\\');
    }
    std::random_device random;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base + stem;
        for (int i = 0; i < 8; ++i) {
            name.push_back(kDigits[random() % 36]);
        }
        // CREATE_NEW fails when the name exists, so a file planted there is never opened.
        HANDLE handle = CreateFileW(win32::Widen(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return std::nullopt;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
        if (fd < 0) {
            CloseHandle(handle);
            DeleteFileW(win32::Widen(name).c_str());
            return std::nullopt;
        }
        std::FILE* file = _fdopen(fd, "wb");
        if (file == nullptr) {
            _close(fd);
            DeleteFileW(win32::Widen(name).c_str());
            return std::nullopt;
        }
        return NewFile{file, name};
    }
    return std::nullopt;
}

void setExecutable(std::FILE*, bool) {}

bool replaceFile(const std::string& from, const std::string& to) {
    const std::wstring target = win32::Widen(to);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    return MoveFileExW(win32::Widen(from).c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace quenvo::platform
