#include <gtest/gtest.h>

#include "engine_memory.h"

namespace {

TEST(EngineMemory, AddsTheEngineLimitsAndKeepsWhatTheUserSet) {
    struct Case {
        const char* inherited;
        const char* expected;
    };
    for (const Case& c : {
             Case{"", "glibc.malloc.arena_max=4:glibc.malloc.mmap_threshold=65536"},
             Case{"glibc.malloc.check=3",
                  "glibc.malloc.check=3:glibc.malloc.arena_max=4:glibc.malloc.mmap_threshold=65536"},
             Case{"glibc.malloc.arena_max=1", "glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=65536"},
             Case{"glibc.malloc.mmap_threshold=1048576:glibc.malloc.arena_max=16",
                  "glibc.malloc.mmap_threshold=1048576:glibc.malloc.arena_max=16"},
             // A longer name that begins with one of ours is another tunable.
             Case{"glibc.malloc.arena_max_extra=2",
                  "glibc.malloc.arena_max_extra=2:glibc.malloc.arena_max=4:glibc.malloc.mmap_threshold=65536"},
         })
        EXPECT_EQ(qlm::engineMallocTunables(c.inherited), c.expected) << c.inherited;
}

}  // namespace
