#pragma once

#include <atomic>

// A write use of the data store that ends without commit() rolls back and
// says so in a critical message of the category "calvenor.db". The test
// programs install this guard: the message fails the running test, so any
// test that calls a write function that forgets its commit catches it.
void fail_tests_on_uncommitted_writes();

// While one lives the guard counts the messages instead of failing: the
// tests of what a forgotten commit does.
class UncommittedWrites {
public:
    UncommittedWrites();
    ~UncommittedWrites();
    UncommittedWrites(const UncommittedWrites&) = delete;
    UncommittedWrites& operator=(const UncommittedWrites&) = delete;

    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};
