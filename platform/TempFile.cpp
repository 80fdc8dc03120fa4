/*
 * Finds the temporary folder and creates uniquely named empty files in it with mkstemps.
 */
#include "platform/TempFile.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlx {

std::string TempDirectory() {
    const char* env = std::getenv("TMPDIR");
    if (env && *env) {
        struct stat st {};
        if (::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) {
            std::string dir(env);
            while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
            return dir;
        }
    }
    return "/tmp";
}

std::optional<std::string> CreateUniqueTempFile(std::string_view prefix, std::string_view suffix) {
    std::string path = TempDirectory();
    path += '/';
    path += prefix;
    path += "XXXXXX";
    path += suffix;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    // mkstemps rewrites the six X's in place, so it needs a writable, NUL-terminated copy; the
    // suffix length tells it where the X's end.
    int fd = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return std::string(buffer.data());
}

}  // namespace vlx
