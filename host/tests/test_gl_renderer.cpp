#include <gtest/gtest.h>

#include "gl_renderer.h"

namespace {

TEST(GlRenderer, TellsSoftwareRasterisersFromGraphicsCards) {
    struct Case {
        const char* renderer;
        bool software;
    };
    for (const Case& c : {
             Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
             Case{"softpipe", true},
             Case{"Google SwiftShader", true},
             Case{"Microsoft Basic Render Driver", true},
             Case{"GDI Generic", true},
             Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
             Case{"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
             Case{"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},
             Case{"", false},
         })
        EXPECT_EQ(qlm::softwareGlRenderer(c.renderer), c.software) << c.renderer;
}

}  // namespace
