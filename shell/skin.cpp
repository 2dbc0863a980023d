#include "shell/skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "common/failure.h"

namespace weftline {

namespace {

// The property of a dressed window that leads its dialogs to its skin.
constexpr char kSkinProperty[] = "weftlineSkin";

// The contrast that every text keeps on its background.
constexpr double kReadableContrast = 4.5;
// What a secondary text aims for: a margin above kReadableContrast, as the smoothed edges of
// small letters read lighter than their colour.
constexpr double kSecondaryContrast = 5.0;

bool TakesBackColor(const QWidget* w) {
  return qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w) ||
         qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLabel*>(w);
}

QString ReadSheet(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Failure("cannot load skin " + path.toStdString() + ": " +
                  file.errorString().toStdString());
  }
  return QString::fromUtf8(file.readAll());
}

// `front` drawn over the opaque `back`: a colour with some transparency as it shows.
QColor Over(const QColor& front, const QColor& back) {
  const double a = front.alphaF();
  return QColor::fromRgbF(static_cast<float>(front.redF() * a + back.redF() * (1 - a)),
                          static_cast<float>(front.greenF() * a + back.greenF() * (1 - a)),
                          static_cast<float>(front.blueF() * a + back.blueF() * (1 - a)));
}

// The palette that `sheet` gives the window's body and its fields, read from a hidden body
// dressed with it, so that the colours are written only in the sheet. Roles the sheet leaves
// out keep the desktop's colours; the shades of frames and bevels follow the window colour.
QPalette SheetPalette(const QString& sheet) {
  QWidget body;
  body.setObjectName(QStringLiteral("WindowBody"));
  auto* field = new QLineEdit(&body);
  body.setStyleSheet(sheet);
  body.ensurePolished();
  const QPalette b = body.palette();
  const QPalette f = field->palette();
  QPalette p(b.color(QPalette::Active, QPalette::Window));
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Text that cannot be used greys as a field's disabled text does.
    const QPalette::ColorGroup text_group =
        group == QPalette::Disabled ? QPalette::Disabled : QPalette::Active;
    p.setColor(group, QPalette::Window, b.color(group, QPalette::Window));
    p.setColor(group, QPalette::Button, b.color(group, QPalette::Window));
    p.setColor(group, QPalette::WindowText,
               group == QPalette::Disabled ? f.color(text_group, QPalette::Text)
                                           : b.color(group, QPalette::WindowText));
    p.setColor(group, QPalette::ButtonText, p.color(group, QPalette::WindowText));
    p.setColor(group, QPalette::Base, f.color(group, QPalette::Base));
    p.setColor(group, QPalette::AlternateBase, b.color(group, QPalette::Window));
    p.setColor(group, QPalette::Text, f.color(group, QPalette::Text));
    p.setColor(group, QPalette::Highlight, f.color(text_group, QPalette::Highlight));
    p.setColor(group, QPalette::HighlightedText, f.color(text_group, QPalette::HighlightedText));
  }
  const QColor secondary = SecondaryTextColor(p);
  p.setColor(QPalette::Active, QPalette::PlaceholderText, secondary);
  p.setColor(QPalette::Inactive, QPalette::PlaceholderText, secondary);
  p.setColor(QPalette::Disabled, QPalette::PlaceholderText,
             p.color(QPalette::Disabled, QPalette::Text));
  return p;
}

}  // namespace

SkinVariant VariantFor(const QPalette& palette) {
  return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? SkinVariant::kDark
                                                                              : SkinVariant::kLight;
}

double RelativeLuminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor SecondaryTextColor(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Active, QPalette::Window);
  const QColor placeholder =
      Over(palette.color(QPalette::Active, QPalette::PlaceholderText), window);
  if (ContrastRatio(placeholder, window) >= kSecondaryContrast) return placeholder;
  // From the lightest mix toward the text colour itself, which reads whatever the palette.
  QColor text = palette.color(QPalette::Active, QPalette::WindowText);
  for (int percent = 60; percent > 0; percent -= 5) {
    QColor mixed = text;
    mixed.setAlphaF(static_cast<float>(1.0 - percent / 100.0));
    mixed = Over(mixed, window);
    if (ContrastRatio(mixed, window) >= kSecondaryContrast) return mixed;
  }
  text.setAlpha(255);
  return text;
}

QColor WarningTextColor(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Active, QPalette::Window);
  const QColor red = VariantFor(palette) == SkinVariant::kDark ? QColor(0xff, 0x8a, 0x80)
                                                               : QColor(0xb0, 0x00, 0x20);
  // A desktop colour scheme that puts neither red in reach gives its own text colour.
  return ContrastRatio(red, window) >= kReadableContrast
             ? red
             : palette.color(QPalette::Active, QPalette::WindowText);
}

SkinFramework::~SkinFramework() {
  if (window_) window_->window()->setProperty(kSkinProperty, QVariant());
}

void SkinFramework::LoadSkin(const QString& path, const QString& /*section*/) {
  style_sheet_ = ReadSheet(path);
}

void SkinFramework::LoadDarkColors(const QString& path) { dark_colors_ = ReadSheet(path); }

QString SkinFramework::StyleSheet() const {
  if (variant_ == SkinVariant::kDark && !dark_colors_.isEmpty()) {
    return style_sheet_ + QLatin1Char('\n') + dark_colors_;
  }
  return style_sheet_;
}

void SkinFramework::ApplyWindow(QWidget& window) {
  if (!enabled_ || (apply_options_ & kSkinWindows) == 0) return;
  QWidget* top = window.window();
  if (window_ != &window) {
    if (!window_) {
      // The application itself hears of every change of the desktop's palette, also before
      // its event loop has started; its windows do not.
      qApp->installEventFilter(this);
    }
    window_ = &window;
    top->setProperty(kSkinProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  }
  variant_ = VariantFor(QApplication::palette());
  if (own_palette_) palette_ = SheetPalette(StyleSheet());
  Dress(window);
}

void SkinFramework::ApplyDialog(QWidget& dialog) {
  if (!enabled_ || (apply_options_ & kSkinWindows) == 0 || !window_) return;
  dialogs_.removeAll(nullptr);
  dialogs_.append(&dialog);
  Dress(dialog);
}

void SkinFramework::Dress(QWidget& widget) const {
  QList<QWidget*> all = widget.findChildren<QWidget*>();
  all.prepend(&widget);
  // A sheet keeps the palette each control had when the sheet first dressed it, and gives it
  // back whenever the sheet changes: the old sheet goes first, so that the palettes given
  // below are the ones kept.
  widget.setStyleSheet(QString());
  if (own_palette_) {
    // Given to each control, not only handed down: a control that a style sheet dresses
    // hands down only the colours the sheet set.
    for (QWidget* w : all) {
      if (w == &widget || !w->isWindow()) w->setPalette(palette_);
    }
  }
  widget.setStyleSheet(StyleSheet());
  HandDownFonts(all);
}

void SkinFramework::HandDownFonts(const QList<QWidget*>& widgets) {
  // A control under a style sheet takes the application's font whenever its font is worked out
  // again (a new sheet, a new desktop font), not its window's: the window's font is handed down
  // here, parents first, and stays handed down, so a later font of the window reaches it too.
  for (QWidget* w : widgets) {
    if (w->isWindow() || w->testAttribute(Qt::WA_SetFont)) continue;
    const QFont inherited = w->parentWidget()->font();
    if (w->font() == inherited) continue;
    w->setFont(inherited);
    w->setAttribute(Qt::WA_SetFont, false);
  }
}

void SkinFramework::FollowDesktop() {
  if (!window_) return;
  const SkinVariant wanted = VariantFor(QApplication::palette());
  if (wanted != variant_) {
    variant_ = wanted;
    if (own_palette_) palette_ = SheetPalette(StyleSheet());
  }
  // Dressed again also in the same variant: a desktop's new colour scheme brings its palette
  // and its fonts, which reach the controls past the skin's.
  Dress(*window_);
  dialogs_.removeAll(nullptr);
  for (const QPointer<QWidget>& dialog : dialogs_) Dress(*dialog);
}

bool SkinFramework::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && (event->type() == QEvent::ApplicationPaletteChange ||
                          event->type() == QEvent::ApplicationFontChange)) {
    // After every window has taken the desktop's change, and once for changes that come
    // together (a colour scheme brings a palette and fonts).
    if (!follow_pending_) {
      follow_pending_ = true;
      QTimer::singleShot(0, this, [this] {
        follow_pending_ = false;
        FollowDesktop();
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

void DressDialog(QWidget& dialog, const QWidget* owner) {
  if (owner == nullptr) return;
  QObject* skin = owner->window()->property(kSkinProperty).value<QObject*>();
  if (auto* framework = dynamic_cast<SkinFramework*>(skin)) framework->ApplyDialog(dialog);
}

void ApplyLayoutColors(QWidget& window) {
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!TakesBackColor(w) || qobject_cast<QLabel*>(w)) continue;
    QPalette palette = w->palette();
    // A disabled control keeps its frame's white; only its caption greys.
    const QColor field = palette.color(QPalette::Active, QPalette::Base);
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::Window, field);
      palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
    }
    w->setPalette(palette);
    w->setBackgroundRole(QPalette::Window);
    w->setAutoFillBackground(true);
  }
}

QString SkinFilePath(const QString& program_folder) {
  return program_folder + QStringLiteral("/x/o.cjs");
}

QString DarkSkinFilePath(const QString& program_folder) {
  return program_folder + QStringLiteral("/x/o-dark.cjs");
}

void ApplySkin(QWidget& window, const QString& program_folder, SkinFramework& skin) {
  const QString path = SkinFilePath(program_folder);
  if (!QFileInfo(path).isFile()) return;
  // The button-face colour by its role, so it follows the desktop's colour scheme.
  window.setBackgroundRole(QPalette::Button);
  window.setAutoFillBackground(true);
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!TakesBackColor(w)) continue;
    // The layout's colours give way: the control takes its colours from the window again.
    w->setPalette(QPalette());
    w->setBackgroundRole(QPalette::Button);
    w->setAutoFillBackground(true);
  }
  skin.LoadSkin(path, QString());
  // Without the dark colours a dark desktop gets the light skin, whole and readable.
  const QString dark = DarkSkinFilePath(program_folder);
  if (QFileInfo(dark).isFile()) skin.LoadDarkColors(dark);
  skin.SetApplyOptions(skin.ApplyOptions() | SkinFramework::kSkinWindows);
  skin.SetOwnPalette(true);
  skin.SetEnabled(true);
  skin.ApplyWindow(window);
}

}  // namespace weftline
