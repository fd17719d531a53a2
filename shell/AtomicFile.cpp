#include "shell/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "shell/PathText.h"

namespace shell {
namespace {

std::string Failed(const std::string& subject, int error) { return subject + ": " + std::strerror(error); }

// The folder of a path as the system takes it.
std::string FolderOf(const std::string& path) {
    std::string folder = FolderPart(path);
    if (folder.empty()) return ".";
    if (folder.size() > 1) folder.pop_back();
    return folder;
}

// 0 when all was written, else the error that stopped it.
int WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// The mode a newly created file would get, or the mode of the file replaced.
mode_t ModeFor(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string ReplaceFile(const std::string& path, std::string_view contents) {
    if (path.empty()) return "No file name was given";
    if (path.back() == '/') return path + " names a folder, not a file";
    std::string pattern = FolderPart(path) + "." + NamePart(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Failed(FolderOf(path), errno);
    int error = fchmod(fd, ModeFor(path)) == 0 ? 0 : errno;
    if (!error) error = WriteAll(fd, contents);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(name.data(), path.c_str()) != 0) error = errno;
    if (!error) return {};
    unlink(name.data());
    return Failed(path, error);
}

}  // namespace shell
