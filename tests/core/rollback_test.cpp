// An operation that runs out of memory part-way leaves the document as it was.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "core/rollback.h"
#include "core/transaction.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using Lines = std::vector<std::string>;

struct Case {
    const char* name;
    bool snapshotFirst;  // the operation took its snapshot before memory ran out
};

TEST(Rollback, TheDocumentIsPutBackAsItStood) {
    for (const Case c : {Case{"after_snapshot", true}, Case{"before_snapshot", false}}) {
        MemorySettings profile;
        Document doc(profile);
        doc.NewFromText("one\r\ntwo\r\nthree");
        doc.RunOperation([&] {  // an earlier operation, with its snapshot
            OperationTransaction t(doc);
            t.lines().set(1, "TWO");
        });
        doc.SetTarget(doc.Target().WithRange(2, 3));
        doc.SetModifiedFlag(false);
        const bool done = RunOrRollBack(doc, [&] {
            doc.SetTarget(doc.Target().WithEndMovedTo(1));
            doc.SetModifiedFlag(true);
            if (!c.snapshotFirst) throw std::bad_alloc();
            doc.RunOperation([&] {
                OperationTransaction t(doc);
                t.lines().set(0, "half");  // rewritten in place, then memory runs out
                t.lines().push_back("more");
                throw std::bad_alloc();
            });
        });
        EXPECT_FALSE(done) << c.name;
        EXPECT_EQ(doc.Lines().ToStrings(), (Lines{"one", "TWO", "three"})) << c.name;
        EXPECT_EQ(doc.Target().start(), 2) << c.name;
        EXPECT_EQ(doc.Target().end(), 3) << c.name;
        EXPECT_FALSE(doc.IsModified()) << c.name;
        // The earlier snapshot survives only when this operation did not replace it.
        EXPECT_EQ(doc.UndoAvailable(), !c.snapshotFirst) << c.name;
        if (!c.snapshotFirst) {
            EXPECT_EQ(doc.UndoLines().ToStrings(), (Lines{"one", "two", "three"}));
        }
    }
}

TEST(Rollback, RealOperationsUnderAMemoryLimit) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit rl{1u << 30, 1u << 30};
        if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(10);
        MemorySettings profile;
        Document doc(profile);
        doc.NewFromText("abc\r\ndef");
        doc.SetModifiedFlag(false);
        // The batch tool's --indent and --cut with the largest count: each asks for gigabytes.
        for (auto op : {&ops::Indent, &ops::Cut}) {
            if (RunOrRollBack(doc, [&] { op(doc, 2147483647); })) ::_exit(11);
            if (doc.Lines().ToStrings() != Lines{"abc", "def"} || doc.IsModified()) ::_exit(12);
        }
        ::_exit(0);
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws)) << "killed by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), 0);
}

}  // namespace
}  // namespace quillory
