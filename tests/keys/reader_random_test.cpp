// The key-file reader on seeded random input. Each input sits in a heap block of exactly its
// size, so the address sanitizer stops the run at the first byte read past its end.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keys/keycust.h"

namespace quillory {
namespace {

bool ParseExact(const std::string& bytes, std::vector<KeyBinding>& out) {
    std::unique_ptr<char[]> block(new char[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    return KeyBindingList::Parse(std::string_view(block.get(), bytes.size()), out);
}

// Whatever the reader accepts must write and read back as the same bindings.
void CheckAccepted(const std::vector<KeyBinding>& out) {
    std::vector<KeyBinding> again;
    ASSERT_TRUE(KeyBindingList::Parse(KeyBindingList::Serialize(out), again));
    ASSERT_EQ(again, out);
}

std::string ValidFile(std::mt19937& rng, int n) {
    std::vector<KeyBinding> list;
    for (int i = 0; i < n; ++i)
        list.emplace_back(rng() & 0xFFFF, rng() & 1, rng() & 1, rng() & 1, rng() & 0xFFFF);
    return KeyBindingList::Serialize(list);
}

TEST(KeyFileReader, SeededRandomBytes) {
    std::mt19937 rng(20261220);
    int accepted = 0;
    for (int round = 0; round < 600000; ++round) {
        std::string bytes(rng() % 96, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        // Small counts and the archive's tags are far more likely than chance gives them.
        if (bytes.size() >= 2 && (round & 1)) bytes[1] = 0, bytes[0] = static_cast<char>(rng() % 5);
        if (bytes.size() >= 4 && (round & 2)) bytes[2] = bytes[3] = static_cast<char>(0xFF);
        std::vector<KeyBinding> out;
        if (ParseExact(bytes, out)) {
            ++accepted;
            CheckAccepted(out);
        }
    }
    EXPECT_GT(accepted, 0);
}

TEST(KeyFileReader, SeededMutationsOfValidFiles) {
    std::mt19937 rng(1225);
    int accepted = 0, rejected = 0;
    for (int round = 0; round < 300000; ++round) {
        std::string bytes = ValidFile(rng, static_cast<int>(rng() % 6));
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t pos = rng() % bytes.size();
            switch (rng() % 4) {
                case 0:
                    bytes[pos] = static_cast<char>(rng());
                    break;
                case 1:
                    bytes.resize(pos);
                    break;
                case 2:
                    bytes.insert(pos, 1, static_cast<char>(rng()));
                    break;
                default:
                    bytes.erase(pos, 1);
                    break;
            }
        }
        std::vector<KeyBinding> out;
        if (ParseExact(bytes, out)) {
            ++accepted;
            CheckAccepted(out);
        } else {
            ++rejected;
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(rejected, 0);
}

}  // namespace
}  // namespace quillory
