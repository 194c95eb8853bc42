#pragma once
// Counts the heap allocations of a test or benchmark binary that links this library (and no
// replacement of its own): using these functions links in replacements of the global
// operator new and delete, the aligned forms included, over malloc and free, that count every
// new. Under AddressSanitizer, which owns the allocator, nothing is replaced and the count
// stays at zero.
//
//   if (!engine::testing::AllocationsCounted()) GTEST_SKIP() << "...";
//   const auto before = engine::testing::Allocations();
//   ...
//   EXPECT_EQ(engine::testing::Allocations() - before, 0);

namespace engine::testing {

bool AllocationsCounted();
// Every operator new of the process so far, on any thread.
long long Allocations();

}  // namespace engine::testing
