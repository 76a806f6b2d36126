// What a test needs from the machine beyond the build, named with the Debian package that
// provides it. scripts/setup.sh installs each such package and scripts/check_test_deps.py, run
// by CI, checks that it does. Where one is missing the test is skipped with the package named,
// and under CI (CI set) it fails instead, so that no machine passes by skipping.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#ifdef QT_GUI_LIB
#include <QFontDatabase>
#include <QString>
#endif

namespace quillory::testing {

inline bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

inline std::string InstallHint(const std::string& what, const char* package) {
    return what + " is missing: install the Debian package " + package +
           " (scripts/setup.sh lists it)";
}

// Each returns "" when the thing is there, else the message naming the package.

inline std::string MissingTool(const char* program, const char* package) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return {};
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return InstallHint(std::string("the program ") + program, package);
}

inline std::string MissingFile(const char* path, const char* package) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return {};
    return InstallHint(std::string("the file ") + path, package);
}

#ifdef QT_GUI_LIB
// Asks the font database of the running application.
inline std::string MissingFont(const char* family, const char* package) {
    if (QFontDatabase::hasFamily(QString::fromUtf8(family))) return {};
    return InstallHint(std::string("the font ") + family, package);
}
#endif

}  // namespace quillory::testing

// In a GoogleTest body or SetUp: QUILLORY_REQUIRE(testing::MissingTool("pdftotext",
// "poppler-utils"));
#define QUILLORY_REQUIRE(missing)                                              \
    do {                                                                       \
        const std::string quilloryMissing_ = (missing);                        \
        if (!quilloryMissing_.empty()) {                                       \
            if (::quillory::testing::InCi()) GTEST_FAIL() << quilloryMissing_; \
            GTEST_SKIP() << quilloryMissing_;                                  \
        }                                                                      \
    } while (0)

// The same in a Qt Test function.
#define QUILLORY_QREQUIRE(missing)                                            \
    do {                                                                      \
        const std::string quilloryMissing_ = (missing);                       \
        if (!quilloryMissing_.empty()) {                                      \
            if (::quillory::testing::InCi()) QFAIL(quilloryMissing_.c_str()); \
            QSKIP(quilloryMissing_.c_str());                                  \
        }                                                                     \
    } while (0)
