#pragma once

namespace vantrel::ui {

// Chooses how the browser view's scene is drawn, once, after the
// application object exists and before any window. Where OpenGL is done in
// software (no GPU, as on a virtual display), the scene is drawn by the
// software renderer: the window keeps a plain raster backing store, and a
// label that changes repaints about the label instead of a copy and
// composition of the whole window. Where a GPU renders, nothing changes, and
// a renderer the user chose (QT_QUICK_BACKEND) is left alone. Returns true
// when the software renderer was chosen.
bool ChooseSceneRendering();

}  // namespace vantrel::ui
