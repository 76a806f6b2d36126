// A temporary directory removed with everything in it at the end of a test.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quillory::testing {

// Creates a uniquely named directory on construction and deletes the whole tree on destruction, so
// whatever File() names must be used while the object lives. WriteFile and ReadFile move whole
// contents in binary mode, keeping CR, LF and NUL bytes as given.
class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, which is why the template is a
        // mutable string.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken write access from the directory, which would block deleting its
        // entries. Errors land in `ec`, so the destructor does not throw over them.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream dies at the semicolon, which flushes and closes the file before the
    // caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace quillory::testing
