// The operation transaction: one snapshot, the modified flag, the way back when an operation
// throws part-way, and transactions opened inside one.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc.h"
#include "core/operations.h"
#include "core/transaction.h"
#include "tests/support/test_doc.h"

namespace quillory {
namespace {

using Lines = std::vector<std::string>;

// Records the wait cursor as the window would show it.
struct Host : DocumentHost {
    void AddToRecentFiles(const std::string&) override {}
    void ShowWaitCursor(bool waiting) override { shown += waiting ? 1 : -1, ++calls; }
    int shown = 0, calls = 0;
};

struct Fixture {
    Fixture() : doc(profile) {
        doc.SetHost(&host);
        doc.NewFromText("a\r\nb\r\nc");
        doc.SetModifiedFlag(false);
    }
    Lines lines() const { return doc.Lines().ToStrings(); }
    MemorySettings profile;
    Host host;
    Document doc;
};

TEST(Transaction, OneSnapshotForNestedStepsAndUndoRestoresIt) {
    Fixture f;
    {
        OperationTransaction outer(f.doc);
        EXPECT_TRUE(outer.outermost());
        EXPECT_TRUE(f.doc.UndoAvailable());
        EXPECT_EQ(f.doc.UndoLines().ToStrings(), (Lines{"a", "b", "c"}));
        EXPECT_EQ(f.host.shown, 1);
        outer.lines().set(0, "A");
        {
            OperationTransaction inner(f.doc);
            EXPECT_FALSE(inner.outermost());
            inner.lines().push_back("d");
            inner.Commit(Outcome::Counted(2));
            EXPECT_EQ(inner.outcome().count, 2);
        }
        // The joined step neither snapshots nor finishes.
        EXPECT_EQ(f.doc.UndoLines().ToStrings(), (Lines{"a", "b", "c"}));
        EXPECT_FALSE(f.doc.IsModified());
        EXPECT_EQ(outer.Commit(Outcome::Counted(5)).count, 5);
        EXPECT_TRUE(f.doc.IsModified());
    }
    EXPECT_EQ(f.host.shown, 0);
    EXPECT_EQ(f.host.calls, 2);  // once on, once off
    EXPECT_EQ(f.lines(), (Lines{"A", "b", "c", "d"}));
    f.doc.RestoreUndo();
    EXPECT_EQ(f.lines(), (Lines{"a", "b", "c"}));
    EXPECT_FALSE(f.doc.UndoAvailable());
}

TEST(Transaction, EndingTheScopeWithoutCommitFinishesToo) {
    Fixture f;
    {
        OperationTransaction t(f.doc);
        t.lines().erase(1);
    }
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.lines(), (Lines{"a", "c"}));
    EXPECT_TRUE(f.doc.UndoAvailable());
}

TEST(Transaction, AThrowPutsTheDocumentBackAsItStood) {
    struct Case {
        const char* name;
        bool nested;  // thrown from a step joined to the operation
    };
    for (const Case c : {Case{"outer", false}, Case{"nested", true}}) {
        Fixture f;
        f.doc.RunOperation([&] { OperationTransaction(f.doc).lines().set(2, "C"); });
        f.doc.SetTarget(f.doc.Target().WithRange(2, 3).WithSearch("x"));
        f.doc.SetModifiedFlag(false);
        EXPECT_THROW(f.doc.RunOperation([&] {
            OperationTransaction t(f.doc);
            t.lines().set(0, "half");
            t.SetTarget(t.target().WithEndMovedTo(1));
            if (!c.nested) throw std::bad_alloc();
            f.doc.EditLines([](const LineList& in, format::TargetFn, int&) -> LineList {
                LineList out = in;
                out.push_back("more");
                throw std::bad_alloc();
            });
        }),
                     std::bad_alloc)
            << c.name;
        EXPECT_EQ(f.lines(), (Lines{"a", "b", "C"})) << c.name;
        EXPECT_EQ(f.doc.Target().start(), 2) << c.name;
        EXPECT_EQ(f.doc.Target().end(), 3) << c.name;
        EXPECT_EQ(f.doc.Target().search(), "x") << c.name;
        EXPECT_FALSE(f.doc.IsModified()) << c.name;
        // The failed operation's snapshot had replaced the one before it.
        EXPECT_FALSE(f.doc.UndoAvailable()) << c.name;
        EXPECT_EQ(f.host.shown, 0) << c.name;
        // The next operation is an outermost one again.
        OperationTransaction next(f.doc);
        EXPECT_TRUE(next.outermost()) << c.name;
        EXPECT_TRUE(f.doc.UndoAvailable()) << c.name;
    }
}

TEST(Transaction, AThrowCaughtInsideTheOperationUndoesNothingOnItsOwn) {
    Fixture f;
    f.doc.RunOperation([&] {
        try {
            OperationTransaction inner(f.doc);
            inner.lines().set(0, "kept");
            throw std::runtime_error("caught by the operation");
        } catch (const std::runtime_error&) {
        }
    });
    EXPECT_EQ(f.lines(), (Lines{"kept", "b", "c"}));
    EXPECT_TRUE(f.doc.IsModified());
    f.doc.RestoreUndo();
    EXPECT_EQ(f.lines(), (Lines{"a", "b", "c"}));
}

TEST(Transaction, WithoutUndoNoSnapshotIsKept) {
    Fixture f;
    f.doc.DisableUndo();
    f.doc.RunOperation([&] { OperationTransaction(f.doc).lines().set(1, "B"); });
    EXPECT_FALSE(f.doc.UndoAvailable());
    EXPECT_TRUE(f.doc.UndoLines().empty());
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.lines(), (Lines{"a", "B", "c"}));
}

// The conversions of more than one step (decode, then split at the CR LF pairs the text
// holds) are one operation: one undo step back to the text before both.
TEST(Transaction, ATwoStepConversionIsOneUndoStep) {
    Fixture f;
    f.doc.SetLines([] {
        LineList l;
        l.push_back("x%0D%0Ay");
        l.push_back("z");
        return l;
    }());
    f.doc.SetModifiedFlag(false);
    ops::UrlPercentToSjis(f.doc);
    EXPECT_EQ(f.lines(), (Lines{"x", "y", "z"}));
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.host.calls, 2);
    f.doc.RestoreUndo();
    EXPECT_EQ(f.lines(), (Lines{"x%0D%0Ay", "z"}));
    ops::SplitAtCrLf(f.doc);  // alone, an operation of its own
    EXPECT_TRUE(f.doc.UndoAvailable());
}

}  // namespace
}  // namespace quillory
