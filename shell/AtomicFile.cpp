// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "shell/PathText.h"

namespace shell {
namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

std::string Failed(const std::string& subject, int error) { return subject + ": " + std::strerror(error); }

// The folder of a path as the system takes it.
std::string FolderOf(const std::string& path) {
    std::string folder = FolderPart(path);
    if (folder.empty()) return ".";
    if (folder.size() > 1) folder.pop_back();
    return folder;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "of an unknown kind";
}

// The file a save replaces: the path itself, or where its links lead.
struct Target {
    std::string path;
    bool exists = false;
    struct stat info {};
    std::string refused;  // why nothing may be written
};

// As the kernel's protected_symlinks: in a sticky folder that anyone may write
// to (/tmp), only the process's own links and the folder owner's are followed,
// so that another user's link cannot steer a save (as root) onto any file.
bool MayFollow(const std::string& link, const struct stat& linkInfo) {
    struct stat folder {};
    if (stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == geteuid() || linkInfo.st_uid == folder.st_uid;
}

Target Resolve(const std::string& path) {
    Target target;
    target.path = path;
    for (int links = 0;; ++links) {
        if (lstat(target.path.c_str(), &target.info) != 0) {
            if (errno != ENOENT) target.refused = Failed(target.path, errno);
            return target;  // missing: it will be made
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return target;
        }
        if (links == kMaxLinks) {
            target.refused = Failed(path, ELOOP);
            return target;
        }
        if (!MayFollow(target.path, target.info)) {
            target.refused = target.path + " is another user's link in a folder open to all; it is not followed";
            return target;
        }
        std::string leadsTo(PATH_MAX, '\0');
        const ssize_t size = readlink(target.path.c_str(), leadsTo.data(), leadsTo.size());
        if (size <= 0 || static_cast<size_t>(size) == leadsTo.size()) {
            target.refused = Failed(target.path, size < 0 ? errno : ENAMETOOLONG);
            return target;
        }
        leadsTo.resize(static_cast<size_t>(size));
        target.path = leadsTo.front() == '/' ? leadsTo : FolderPart(target.path) + leadsTo;
    }
}

// ".<name>.XXXXXX" with a random tail, within the folder's limit on a name's
// length: a long name gives up its end, cut before a UTF-8 character.
std::string TemporaryName(const std::string& name, size_t nameMax) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr size_t kTail = 6;
    size_t cut = std::min(name.size(), nameMax > kTail + 2 ? nameMax - kTail - 2 : 0);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    std::string temporary = ".";
    (temporary += name.substr(0, cut)) += '.';
    std::random_device random;
    for (size_t i = 0; i < kTail; ++i) temporary += kLetters[random() % (sizeof kLetters - 1)];
    return temporary;
}

// The number of bytes written, or the error that stopped it.
int WriteAll(const FileCalls& calls, int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = calls.write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// A rename lasts only once its folder is on the disk. The file is saved
// either way, so a failure here is not the caller's.
void SyncFolder(const FileCalls& calls, const std::string& folder) {
    const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    calls.fsync(fd);
    calls.close(fd);
}

}  // namespace

std::string ReplaceFile(const std::string& path, std::string_view contents, const FileCalls& calls) {
    if (path.empty()) return "No file name was given";
    const Target target = Resolve(path);
    if (!target.refused.empty()) return target.refused;
    const std::string subject = target.path == path ? path : path + " (a link to " + target.path + ")";
    if (target.exists && !S_ISREG(target.info.st_mode))
        return subject + " is not a regular file (" + KindOf(target.info.st_mode) + ")";
    if (target.exists && (target.info.st_mode & 0222) == 0) return subject + " is write-protected";
    const std::string name = NamePart(target.path);
    if (name.empty()) return subject + " names a folder, not a file";

    const std::string folder = FolderOf(target.path);
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    // A new file gets what the umask (or the folder's default ACL) leaves of
    // rw for all; a replaced one gets its old mode below.
    const mode_t createMode = target.exists ? 0600 : 0666;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = FolderPart(target.path);
        temporary += TemporaryName(name, nameMax > 0 ? static_cast<size_t>(nameMax) : NAME_MAX);
        fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST) return Failed(folder, errno);
    }
    if (fd < 0) return Failed(folder, EEXIST);

    int error = 0;
    if (target.exists) {
        // Only root may give the file back to its owner; anyone else keeps it as
        // their own. The owner first: a change of owner clears set-id bits.
        if (fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
        }
        if (fchmod(fd, target.info.st_mode & 07777) != 0) error = errno;
    }
    if (!error) error = WriteAll(calls, fd, contents);
    if (!error && calls.fsync(fd) != 0) error = errno;
    if (calls.close(fd) != 0 && !error) error = errno;
    if (!error && calls.rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return Failed(path, error);
    }
    SyncFolder(calls, folder);
    return {};
}

}  // namespace shell
