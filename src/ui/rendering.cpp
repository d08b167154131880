/*
 * Finds out which OpenGL renderer is in use by making a throwaway context, then picks Qt Quick's
 * software renderer if that one draws on the CPU or there is none.
 */
#include "ui/rendering.h"

#include <QByteArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace vantrel::ui {
namespace {

// The name of the OpenGL renderer, small letters; empty when there is no OpenGL.
QByteArray OpenGlRenderer() {
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  // The surface takes the context's own format, since makeCurrent needs the two to be compatible.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
  // glGetString answers only while a context is current, so the name is copied before
  // doneCurrent().
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  QByteArray renderer = name != nullptr ? QByteArray(name).toLower() : QByteArray();
  context.doneCurrent();
  return renderer;
}

}  // namespace

bool ChooseSceneRendering() {
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) return false;
  const QByteArray renderer = OpenGlRenderer();
  // For example, "llvmpipe (LLVM, 256 bits)" matches.
  const bool software = renderer.isEmpty() || renderer.contains("llvmpipe") || renderer.contains("softpipe") ||
                        renderer.contains("swrast") || renderer.contains("software") ||
                        renderer.contains("swiftshader");
  if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  return software;
}

}  // namespace vantrel::ui
