#include "shell/preview_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include "shell/dialogs.h"

namespace weftline {

namespace {

// The visible mark of a tab, in a separator and in the files' text alike.
constexpr char16_t kTabMark = u'→';
// The visible mark of a separator that is one space.
constexpr char16_t kSpaceMark = u'·';

QString RowCountText(const JoinPreview& preview) {
  const auto rows = static_cast<qsizetype>(preview.rows.size());
  if (preview.more) return QStringLiteral("first %1 rows").arg(rows);
  if (rows == 0) return QStringLiteral("no rows");
  if (rows == 1) return QStringLiteral("1 row");
  return QStringLiteral("all %1 rows").arg(rows);
}

// `text` with every tab drawn as its mark.
QString WithTabsShown(QString text) {
  text.replace(QLatin1Char('\t'), QChar(kTabMark));
  return text;
}

}  // namespace

PreviewText FormatPreview(const JoinPreview& preview, const std::string& separator) {
  PreviewText text;
  text.header = QStringLiteral("Encoding: ") + QString::fromStdString(preview.encoding) +
                QStringLiteral(" · line ends: ") + QString::fromStdString(preview.line_end) +
                QStringLiteral(" · ") + RowCountText(preview);
  for (const std::string& problem : preview.problems) {
    text.problems << QString::fromStdString(problem);
  }
  const QString mark = separator == " " ? QString(QChar(kSpaceMark))
                                        : WithTabsShown(QString::fromStdString(separator));
  const QChar stand_in = QLatin1Char(kSeparatorStandIn);
  for (std::size_t i = 0; i < preview.rows.size(); ++i) {
    if (i > 0) text.body += QLatin1Char('\n');
    const QString row = WithTabsShown(QString::fromStdString(preview.rows[i]));
    if (separator.empty()) {
      text.body += row;
      continue;
    }
    for (const QChar c : row) {
      if (c == stand_in) {
        text.separators.emplace_back(static_cast<int>(text.body.size()),
                                     static_cast<int>(mark.size()));
        text.body += mark;
      } else {
        text.body += c;
      }
    }
  }
  return text;
}

PreviewDialog::PreviewDialog(const PreviewText& preview, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PreviewDialog"));
  setWindowTitle(QStringLiteral("Preview"));
  resize(760, 520);

  auto* header = new QLabel(preview.header);
  header->setObjectName(QStringLiteral("previewHeader"));
  header->setTextFormat(Qt::PlainText);

  auto* problems = new QLabel(QStringLiteral("These files could not be read and are left out:\n") +
                              preview.problems.join(QLatin1Char('\n')));
  problems->setObjectName(QStringLiteral("previewProblems"));
  problems->setTextFormat(Qt::PlainText);
  problems->setWordWrap(true);
  problems->setStyleSheet(QStringLiteral("color: #b00020;"));
  problems->setVisible(!preview.problems.isEmpty());

  auto* rows = new QPlainTextEdit;
  rows->setObjectName(QStringLiteral("previewText"));
  rows->setReadOnly(true);
  rows->setLineWrapMode(QPlainTextEdit::NoWrap);
  rows->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  rows->setPlainText(preview.body);
  // The separators stand out from the text around them, also when they are a comma.
  QTextCharFormat highlight;
  highlight.setBackground(QColor(0xff, 0xe0, 0x82));
  QTextCursor cursor(rows->document());
  cursor.beginEditBlock();
  for (const auto& [start, length] : preview.separators) {
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(highlight);
  }
  cursor.endEditBlock();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addWidget(problems);
  layout->addWidget(rows, 1);
  layout->addWidget(buttons);
}

void PreviewWindow::DoEvents() {
  // The window repaints, but a click meanwhile waits: the preview is over in a moment, and
  // the join it shows must not change under it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::optional<std::string> PreviewWindow::SelectedSeparator() {
  std::optional<std::string> separator = window().SelectedSeparator();
  // Fields are quoted for the separator itself: a stand-in would leave them as they are.
  if (quoting_) return separator;
  if (separator && !separator->empty()) return std::string(1, kSeparatorStandIn);
  return separator;
}

void PreviewJoinCommand(Dialogs& dialogs, QWidget* owner, JoinWindow& window) {
  const std::string separator =
      window.IsHorizontalSelected() ? window.SelectedSeparator().value_or("") : std::string();
  PreviewWindow preview_window(window, window.Options().quote_fields);
  const JoinPreview preview = PreviewJoin(preview_window, kPreviewRows);
  if (!preview.refusal.empty()) {
    window.ShowMessage(preview.refusal);
    return;
  }
  dialogs.ShowPreview(owner, FormatPreview(preview, separator));
}

}  // namespace weftline
