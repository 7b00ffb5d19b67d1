#include <gtest/gtest.h>

#include "display/console.h"
#include "memory_backend.h"

TEST(Console, Starts) {
  MemoryBackend backend;
  StartConsole(backend);
  EXPECT_EQ(CursorColumn(), 1);
}
