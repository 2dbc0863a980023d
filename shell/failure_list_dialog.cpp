/*
 * Builds the box that shows many failures at once, and words a single failure as one of its lines.
 * The constructor joins the given lines with newlines once into lines_. The read-only text and
 * CopyLines both use that same string, so Copy puts exactly the shown text on the clipboard. The
 * focus starts on OK.
 */
#include "shell/failure_list_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "shell/skin.h"

namespace weftline {

// For example, path "a.txt" with reason "cannot read" gives "a.txt: cannot read"; an empty path
// gives "cannot read" alone.
QString FailureLine(const FailureParts& failure) {
  const QString reason = QString::fromStdString(failure.reason);
  if (failure.path.empty()) return reason;
  return QString::fromStdString(failure.path) + QStringLiteral(": ") + reason;
}

FailureListDialog::FailureListDialog(const QString& title, const QString& intro,
                                     const QStringList& lines, QWidget* parent)
    : QDialog(parent), lines_(lines.join(QLatin1Char('\n'))) {
  setObjectName(QStringLiteral("FailureListDialog"));
  setWindowTitle(title);
  auto* icon = new QLabel(this);
  // The icon takes its size from the style's message-box metric, so it matches a standard message
  // box.
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(intro, this);
  text->setObjectName(QStringLiteral("failureIntro"));
  // Plain text, so that characters in the intro that look like markup show as they are.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  auto* list = new QPlainTextEdit(this);
  list->setObjectName(QStringLiteral("failureLines"));
  list->setReadOnly(true);
  // One failure a line: a long path scrolls sideways rather than breaking into two.
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setPlainText(lines_);
  list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Wide enough for a typical path and its reason; the box can be made larger.
  const QFontMetrics metrics(list->font());
  // At least 72 widths of 'x' wide and 10 lines high, in the list's own font.
  list->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('x')) * 72,
                       metrics.lineSpacing() * 10);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
  QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("copyButton"));
  // Not auto-default, so that it does not become the default button when it has focus; Enter goes
  // to OK.
  copy->setAutoDefault(false);
  connect(copy, &QPushButton::clicked, this, [this] { CopyLines(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list, 1);
  layout->addWidget(buttons);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
  DressDialog(*this, parent);
}

// Replaces the clipboard's text with the joined lines.
void FailureListDialog::CopyLines() { QApplication::clipboard()->setText(lines_); }

}  // namespace weftline
