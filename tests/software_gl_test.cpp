/*
 * Feeds renderer strings to platform::IsSoftwareOpenGl and compares each verdict: names of CPU
 * rasterizers match in upper or lower case, hardware strings do not even when they mention LLVM,
 * and an empty string counts as hardware.
 */
#include <gtest/gtest.h>

#include "platform/sdl/SoftwareGl.h"

TEST(SoftwareGl, KnowsTheRasterizersThatRunOnTheCpu) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"Gallium 0.4 on softpipe", true},
      {"Mesa DRI Intel(R) HD Graphics 620 (KBL GT2)", false},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-9-amd64)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"LLVMPIPE", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsSoftwareOpenGl(c.glRenderer), c.software) << c.glRenderer;
}
