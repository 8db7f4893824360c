// Whether this build runs under a sanitizer with an allocator of its own
// (address, thread). Such a build ends the program on a request it cannot
// serve instead of throwing std::bad_alloc, and its shadow memory takes far
// more address space than a virtual-memory limit (ulimit -v) leaves: tests of
// failed allocations and memory limits skip there, or throw as the allocator
// would.
//
//   if (testsupport::kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator";
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerAllocator = true;
#else
inline constexpr bool kSanitizerAllocator = false;
#endif
#else
inline constexpr bool kSanitizerAllocator = false;
#endif

}  // namespace testsupport
