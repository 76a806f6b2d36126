// Which lines an operation works on: a range of line numbers, lines containing a search text,
// every n-th line, and the exclusive switch that turns the choice around. A value: every
// front end builds one, the document keeps one.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace quillory {

class TargetLines {
  public:
    // No line: the range of a document before its lines arrive.
    TargetLines() = default;
    // A range as the user gives it (1-based, inclusive): start and end are swapped when start
    // is after end.
    TargetLines(int start, int end, std::string search = {}, int interval = 1,
                bool exclusive = false)
        : start_(start),
          end_(end),
          search_(std::move(search)),
          interval_(interval),
          exclusive_(exclusive) {
        if (start_ > end_) std::swap(start_, end_);
    }

    int start() const { return start_; }
    int end() const { return end_; }
    const std::string& search() const { return search_; }
    int interval() const { return interval_; }
    bool exclusive() const { return exclusive_; }

    TargetLines WithRange(int start, int end) const {
        return TargetLines(start, end, search_, interval_, exclusive_);
    }
    TargetLines WithSearch(std::string search) const {
        TargetLines t = *this;
        t.search_ = std::move(search);
        return t;
    }
    TargetLines WithInterval(int interval) const {
        TargetLines t = *this;
        t.interval_ = interval;
        return t;
    }
    TargetLines WithExclusive(bool exclusive) const {
        TargetLines t = *this;
        t.exclusive_ = exclusive;
        return t;
    }
    // After an operation added or removed lines: the end moves with them and the start stays.
    // An end that moves above the start leaves no line in the range (it is not a range the user
    // gave, so nothing is swapped).
    TargetLines WithEndMovedTo(int end) const {
        TargetLines t = *this;
        t.end_ = end;
        return t;
    }

    // The one target test, for line `index` (0-based) holding `line`. The line is looked at
    // only when the index is in the range and on the interval and there is a search text.
    bool IsTarget(std::size_t index, std::string_view line) const {
        const long long i = static_cast<long long>(index);
        bool in = i >= static_cast<long long>(start_) - 1 &&
                  i <= static_cast<long long>(end_) - 1 && (interval_ <= 1 || i % interval_ == 0);
        if (in && !search_.empty())
            in = search_.size() <= line.size() &&
                 ::memmem(line.data(), line.size(), search_.data(), search_.size()) != nullptr;
        return in != exclusive_;
    }

    bool operator==(const TargetLines&) const = default;

  private:
    int start_ = 1;
    int end_ = 0;
    std::string search_;
    int interval_ = 1;
    bool exclusive_ = false;
};

}  // namespace quillory
