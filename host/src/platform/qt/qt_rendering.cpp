#include "qt_rendering.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "gl_renderer.h"

namespace qlm {

namespace {
struct Probe {
    std::string renderer;
    // Why there is no renderer's name, when there is none.
    std::string failure;
};

Probe probeGlRenderer() {
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared) return {{}, "no global share context"};
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    QOpenGLContext probe;
    probe.setShareContext(shared);
    probe.setFormat(shared->format());
    if (!probe.create()) return {{}, "no OpenGL context could be made"};
    if (!probe.makeCurrent(&surface)) return {{}, "the OpenGL context could not be made current"};
    const auto* name = reinterpret_cast<const char*>(probe.functions()->glGetString(GL_RENDERER));
    Probe found{name ? name : "", name && *name ? "" : "the OpenGL renderer has no name"};
    probe.doneCurrent();
    return found;
}

std::string& choice() {
    static std::string text;
    return text;
}
}  // namespace

void chooseWebViewDrawing() {
    // Someone who chose a backend keeps it.
    const QByteArray chosen = qgetenv("QT_QUICK_BACKEND");
    if (!chosen.isEmpty()) {
        choice() = "drawing backend: " + chosen.toStdString() + " (QT_QUICK_BACKEND=" + chosen.toStdString() +
                   " kept from the environment)";
        return;
    }
    const Probe probe = probeGlRenderer();
    if (!probe.failure.empty()) {
        choice() = "drawing backend: OpenGL (the renderer could not be probed: " + probe.failure + ")";
        return;
    }
    // With no graphics card the engine composites every page on the processor anyway; drawn through a
    // software OpenGL, each of its frames was then uploaded again as a texture on the GUI thread (the whole
    // window, with a fresh buffer cleared page by page), and an offer that brought the window forward held
    // the page for seconds. Without OpenGL the frame is simply copied to the window.
    if (softwareGlRenderer(probe.renderer)) {
        qputenv("QT_QUICK_BACKEND", "software");
        choice() = "drawing backend: software (the OpenGL renderer " + probe.renderer + " draws on the processor)";
    } else {
        choice() = "drawing backend: OpenGL (renderer " + probe.renderer + ")";
    }
}

const std::string& webViewDrawingChoice() {
    return choice();
}

}  // namespace qlm
