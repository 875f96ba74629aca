#include "qt_rendering.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <string>

#include "gl_renderer.h"

namespace qlm {

namespace {
std::string glRenderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared) return {};
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    QOpenGLContext probe;
    probe.setShareContext(shared);
    probe.setFormat(shared->format());
    if (!probe.create() || !probe.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    probe.doneCurrent();
    return renderer;
}
}  // namespace

void chooseWebViewDrawing() {
    // Someone who chose a backend keeps it.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) return;
    // With no graphics card the engine composites every page on the processor anyway; drawn through a
    // software OpenGL, each of its frames was then uploaded again as a texture on the GUI thread (the whole
    // window, with a fresh buffer cleared page by page), and an offer that brought the window forward held
    // the page for seconds. Without OpenGL the frame is simply copied to the window.
    if (softwareGlRenderer(glRenderer())) qputenv("QT_QUICK_BACKEND", "software");
}

}  // namespace qlm
