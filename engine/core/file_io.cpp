#include "engine/core/file_io.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {
constexpr std::string_view kTempMarker = ".seedling-tmp-";
constexpr size_t kTempUniqueChars = 6;  // mkostemp's XXXXXX
}  // namespace

bool isTemporaryFileName(std::string_view name) {
    size_t at = name.rfind(kTempMarker);
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view unique = name.substr(at + kTempMarker.size());
    if (unique.size() != kTempUniqueChars) return false;
    for (char c : unique)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string writeFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    fs::create_directories(dir, ec);
    // Named after the file it replaces, so that a stale one left by a killed write is both
    // recognisable (removeStaleTemporaryFiles) and telling; mkostemp makes the name unique even
    // when two writers replace the same file at once.
    std::string tmpName = (dir / path.filename()).string();
    tmpName.append(kTempMarker).append(kTempUniqueChars, 'X');
    int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        return "cannot create a temporary file to replace " + path.string() + ": " + std::strerror(err);
    }
    const fs::path tmp = tmpName;
    ::fchmod(fd, 0644);  // mkostemp makes it private; the file it replaces was not
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string err = "cannot write " + tmp.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return err;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string err = "cannot flush " + tmp.string() + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return err;
    }
    ::close(fd);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string err = "cannot replace " + path.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return err;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

size_t removeStaleTemporaryFiles(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    size_t removed = 0;
    for (; !ec && it != end; it.increment(ec)) {
        // symlink_status: a link is not ours to follow, whatever its name.
        std::error_code sec;
        if (!fs::is_regular_file(it->symlink_status(sec)) || sec) continue;
        if (!isTemporaryFileName(it->path().filename().string())) continue;
        std::error_code rec;
        if (fs::remove(it->path(), rec)) ++removed;
    }
    return removed;
}

std::optional<std::string> readFile(const std::filesystem::path& path, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::string data(static_cast<size_t>(size), '\0');
    if (size > 0 && !in.read(data.data(), size)) return std::nullopt;
    return data;
}

}  // namespace engine
