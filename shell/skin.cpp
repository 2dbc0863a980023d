#include "shell/skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>

#include "common/failure.h"

namespace weftline {

namespace {

bool TakesBackColor(const QWidget* w) {
  return qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w) ||
         qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLabel*>(w);
}

}  // namespace

void SkinFramework::LoadSkin(const QString& path, const QString& /*section*/) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Failure("cannot load skin " + path.toStdString() + ": " +
                  file.errorString().toStdString());
  }
  style_sheet_ = QString::fromUtf8(file.readAll());
}

void SkinFramework::ApplyWindow(QWidget& window) {
  if (!enabled_ || (apply_options_ & kSkinWindows) == 0) return;
  // The skin is drawn for light backgrounds. The Fusion style's own palette is light whatever
  // the desktop's colours (a desktop's style may give its own dark palette as its standard one).
  if (own_palette_) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    if (fusion) {
      // Given to each control, not only handed down: a control that a style sheet dresses
      // hands down only the colours the sheet set.
      window.setPalette(fusion->standardPalette());
      for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isWindow()) w->setPalette(fusion->standardPalette());
      }
    }
  }
  window.setStyleSheet(style_sheet_);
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
  skin.SetApplyOptions(skin.ApplyOptions() | SkinFramework::kSkinWindows);
  skin.SetOwnPalette(true);
  skin.SetEnabled(true);
  skin.ApplyWindow(window);
}

}  // namespace weftline
