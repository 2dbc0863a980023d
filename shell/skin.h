#pragma once

#include <QString>

class QWidget;

namespace weftline {

// The skin framework: a skin is a Qt style sheet loaded from a file and applied to a window.
class SkinFramework {
 public:
  // Bit 0 of the apply options: the skin draws the windows it is applied to.
  static constexpr int kSkinWindows = 1;

  // Loads the skin from `path`; `section` names a part of the file, the empty text the whole
  // file (the only kind of skin file this program has). Throws Failure when it cannot be read.
  void LoadSkin(const QString& path, const QString& section);
  // The apply options (a set of bits).
  int ApplyOptions() const { return apply_options_; }
  void SetApplyOptions(int options) { apply_options_ = options; }
  // On: what the skin does not draw itself (scroll bars, the text cursor, focus frames) takes
  // the skin's light palette too, not the desktop's, so the window keeps one look under any
  // desktop palette.
  void SetOwnPalette(bool on) { own_palette_ = on; }
  // On: the skin is used at all; off, ApplyWindow changes nothing.
  void SetEnabled(bool on) { enabled_ = on; }
  // Applies the loaded skin to `window` and its controls, and to nothing else: dialogs, message
  // boxes and menus keep the desktop's look.
  void ApplyWindow(QWidget& window);

 private:
  QString style_sheet_;
  int apply_options_ = 0;
  bool own_palette_ = false;
  bool enabled_ = false;
};

// Gives the frames, option buttons and check boxes of `window` the layout's white background:
// the palette's field colour (white on a light desktop), with the palette's text colour for
// their captions, so they stay readable under a dark palette too.
void ApplyLayoutColors(QWidget& window);

// When the skin file x/o.cjs lies in `program_folder` (a regular file, not a folder), gives
// the window and its option buttons, check boxes, frames and labels the button-face colour
// and applies the skin. Without it nothing changes. Failures pass to the caller.
void ApplySkin(QWidget& window, const QString& program_folder, SkinFramework& skin);

// The path of the skin file in `program_folder`.
QString SkinFilePath(const QString& program_folder);

}  // namespace weftline
