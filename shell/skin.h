#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QWidget;

namespace weftline {

// The two looks of the skin: light for a light desktop, dark for a dark one.
enum class SkinVariant { kLight, kDark };

// The look that suits `palette`: dark when its window colour is dark (lightness under a half).
SkinVariant VariantFor(const QPalette& palette);

// The skin framework: a skin is a Qt style sheet loaded from a file and applied to a window and
// to the dialogs it opens. It follows the desktop: a dark desktop palette gets the dark
// variant, the dark sheet's colours laid over the skin's rules, and a change of the desktop's
// palette or fonts while the program runs dresses the window and its open dialogs anew, once
// the event loop has passed the change to every window.
class SkinFramework : public QObject {
 public:
  // Bit 0 of the apply options: the skin draws the windows it is applied to.
  static constexpr int kSkinWindows = 1;

  SkinFramework() = default;
  ~SkinFramework() override;
  SkinFramework(const SkinFramework&) = delete;
  SkinFramework& operator=(const SkinFramework&) = delete;

  // Loads the skin from `path`; `section` names a part of the file, the empty text the whole
  // file (the only kind of skin file this program has). Throws Failure when it cannot be read.
  void LoadSkin(const QString& path, const QString& section);
  // Loads the dark variant's sheet from `path`: colours only, read after the skin's own rules,
  // so both variants share one layout. Throws Failure when it cannot be read.
  void LoadDarkColors(const QString& path);
  // The apply options (a set of bits).
  int ApplyOptions() const { return apply_options_; }
  void SetApplyOptions(int options) { apply_options_ = options; }
  // On: what the skin does not draw itself (the text cursor, focus frames, spin boxes, message
  // boxes' text) takes a palette made from the skin's own colours, not the desktop's, so the
  // window keeps one look under any desktop palette.
  void SetOwnPalette(bool on) { own_palette_ = on; }
  // On: the skin is used at all; off, ApplyWindow and ApplyDialog change nothing.
  void SetEnabled(bool on) { enabled_ = on; }
  // Applies the loaded skin, in the variant that the palette of `window`'s top-level window
  // asks for, to `window` and its controls, and follows that palette's changes from then on.
  // Menus and the desktop's file dialogs keep the desktop's look.
  void ApplyWindow(QWidget& window);
  // Gives `dialog` and its controls the look that the window wears, while the dialog lives.
  void ApplyDialog(QWidget& dialog);
  // The variant in use since the last ApplyWindow.
  SkinVariant Variant() const { return variant_; }
  // The style sheet of the variant in use.
  QString StyleSheet() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Gives `widget` and each control in it the sheet and, when asked for, the own palette.
  void Dress(QWidget& widget) const;
  // Gives each of `widgets` (parents first) that has no font of its own its parent's font.
  static void HandDownFonts(const QList<QWidget*>& widgets);
  // Dresses the window and the open dialogs again, in the variant that the desktop's palette
  // asks for now.
  void FollowDesktop();

  QString style_sheet_;
  QString dark_colors_;
  int apply_options_ = 0;
  bool own_palette_ = false;
  bool enabled_ = false;
  bool follow_pending_ = false;
  SkinVariant variant_ = SkinVariant::kLight;
  QPalette palette_;
  QPointer<QWidget> window_;
  QList<QPointer<QWidget>> dialogs_;
};

// Gives `dialog` the skin that `owner`'s window wears; without a skin it keeps the desktop's
// look. Every dialog of the program's own passes through here.
void DressDialog(QWidget& dialog, const QWidget* owner);

// The colour of secondary text (a hint under a field) in `palette`: its placeholder colour when
// that reads at 4.5 : 1 or more on the window colour, else the window text colour mixed toward
// the window colour as far as keeps that contrast.
QColor SecondaryTextColor(const QPalette& palette);

// The colour of a warning's text in `palette`: a red that reads on its window colour, dark red
// on a light window, light red on a dark one.
QColor WarningTextColor(const QPalette& palette);

// The relative luminance of `colour` (0 black to 1 white), as contrast ratios measure it.
double RelativeLuminance(const QColor& colour);

// The contrast of two opaque colours, from 1 (alike) to 21 (black on white), as accessibility
// guidelines measure it.
double ContrastRatio(const QColor& a, const QColor& b);

// Gives the frames, option buttons and check boxes of `window` the layout's white background:
// the palette's field colour (white on a light desktop), with the palette's text colour for
// their captions, so they stay readable under a dark palette too.
void ApplyLayoutColors(QWidget& window);

// When the skin file x/o.cjs lies in `program_folder` (a regular file, not a folder), gives
// the window and its option buttons, check boxes, frames and labels the button-face colour
// and applies the skin, with x/o-dark.cjs's colours for a dark desktop when that file lies
// beside it. Without the skin file nothing changes. Failures pass to the caller.
void ApplySkin(QWidget& window, const QString& program_folder, SkinFramework& skin);

// The path of the skin file in `program_folder`.
QString SkinFilePath(const QString& program_folder);
// The path of the dark variant's colours in `program_folder`.
QString DarkSkinFilePath(const QString& program_folder);

}  // namespace weftline
