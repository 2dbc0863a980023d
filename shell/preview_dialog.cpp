#include "shell/preview_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/encodings.h"
#include "shell/dialogs.h"
#include "shell/failure_list_dialog.h"
#include "shell/skin.h"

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

// Whether `options` choose how files are read or how the output is written.
bool ChoosesEncodings(const JoinOptions& options) {
  return options.read_mode != ReadEncoding::kAsTheyAre || !options.write_encoding.empty();
}

// The encoding `name` names, as people write it.
QString ShownEncoding(const std::string& name) {
  const Encoding* encoding = FindEncoding(name);
  return QString::fromStdString(encoding != nullptr ? std::string(encoding->shown) : name);
}

QString EncodingText(const JoinPreview& preview, bool chosen) {
  if (chosen && !preview.output_encoding.empty()) return ShownEncoding(preview.output_encoding);
  return preview.unicode ? QStringLiteral("UTF-16 LE") : QStringLiteral("the files' own bytes");
}

// How a file is read, as the preview lists it.
PreviewText::Reading ReadingText(const FileReading& reading) {
  PreviewText::Reading text;
  text.path = QString::fromStdString(reading.path);
  text.encoding = reading.decision == EncodingDecision::kAsItIs ? QStringLiteral("its own bytes")
                                                                : ShownEncoding(reading.encoding);
  switch (reading.decision) {
    case EncodingDecision::kAsItIs:
      text.how = QStringLiteral("as they are");
      break;
    case EncodingDecision::kMark:
      text.how = QStringLiteral("by its mark");
      break;
    case EncodingDecision::kValidUtf8:
      text.how = QStringLiteral("valid UTF-8");
      break;
    case EncodingDecision::kDetected:
      text.how = QStringLiteral("detected");
      break;
    case EncodingDecision::kFallback:
      text.how = QStringLiteral("by default: detection could not tell");
      break;
    case EncodingDecision::kNamed:
      text.how = QStringLiteral("as chosen");
      break;
  }
  return text;
}

QString LineEndText(LineEnd end) {
  switch (end) {
    case LineEnd::kLf:
      return QStringLiteral("LF");
    case LineEnd::kCr:
      return QStringLiteral("CR");
    case LineEnd::kKeep:
      return QStringLiteral("as in each file");
    case LineEnd::kCrLf:
      break;
  }
  return QStringLiteral("CR LF");
}

// `text` with every tab drawn as its mark.
QString WithTabsShown(QString text) {
  text.replace(QLatin1Char('\t'), QChar(kTabMark));
  return text;
}

}  // namespace

// How a separator is drawn.
QString SeparatorMark(std::string_view separator) {
  if (separator == " ") return QString(QChar(kSpaceMark));
  return WithTabsShown(
      QString::fromUtf8(separator.data(), static_cast<qsizetype>(separator.size())));
}

PreviewText FormatPreview(const JoinPreview& preview, const JoinOptions& options) {
  PreviewText text;
  const bool chosen = ChoosesEncodings(options);
  text.header = QStringLiteral("Encoding: ") + EncodingText(preview, chosen) +
                QStringLiteral(" · line ends: ") + LineEndText(preview.line_end) +
                QStringLiteral(" · ") + RowCountText(preview);
  for (const FailureParts& problem : preview.problems) {
    text.problems << FailureLine(problem);
  }
  if (chosen) {
    for (const FileReading& reading : preview.readings)
      text.readings.push_back(ReadingText(reading));
  }
  auto text_of = [](std::string_view bytes) {
    return WithTabsShown(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
  };
  for (std::size_t i = 0; i < preview.rows.size(); ++i) {
    if (i > 0) text.body += QLatin1Char('\n');
    const std::string_view row = preview.rows[i].text;
    // The fields' text and the separators between them, each converted on its own: a join
    // converts them so too.
    std::size_t at = 0;
    for (const auto& [start, length] : preview.rows[i].separators) {
      text.body += text_of(row.substr(at, start - at));
      const QString mark = SeparatorMark(row.substr(start, length));
      text.separators.emplace_back(static_cast<int>(text.body.size()),
                                   static_cast<int>(mark.size()));
      text.body += mark;
      at = start + length;
    }
    text.body += text_of(row.substr(at));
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

  problems_ = new QLabel(QStringLiteral("These files could not be read and are left out:\n") +
                         preview.problems.join(QLatin1Char('\n')));
  problems_->setObjectName(QStringLiteral("previewProblems"));
  problems_->setTextFormat(Qt::PlainText);
  problems_->setWordWrap(true);
  problems_->setVisible(!preview.problems.isEmpty());

  auto* readings = new QTreeWidget;
  readings->setObjectName(QStringLiteral("previewReadings"));
  readings->setAccessibleName(QStringLiteral("How each file is read"));
  readings->setHeaderLabels(
      {QStringLiteral("File"), QStringLiteral("Read as"), QStringLiteral("Decided")});
  readings->setRootIsDecorated(false);
  readings->setUniformRowHeights(true);
  readings->setTextElideMode(Qt::ElideMiddle);
  readings->setSelectionMode(QAbstractItemView::NoSelection);
  for (const PreviewText::Reading& reading : preview.readings) {
    auto* item = new QTreeWidgetItem(readings, {reading.path, reading.encoding, reading.how});
    item->setToolTip(0, reading.path);
  }
  // The path takes the room the encoding and the decision leave.
  readings->header()->setStretchLastSection(false);
  readings->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  readings->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  readings->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  readings->setVisible(!preview.readings.empty());

  auto* rows = new QPlainTextEdit;
  rows->setObjectName(QStringLiteral("previewText"));
  rows->setReadOnly(true);
  rows->setLineWrapMode(QPlainTextEdit::NoWrap);
  rows->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  rows->setPlainText(preview.body);
  // The separators stand out from the text around them, also when they are a comma; their
  // own dark text keeps them readable on a dark field too.
  QTextCharFormat highlight;
  highlight.setBackground(QColor(0xff, 0xe0, 0x82));
  highlight.setForeground(QColor(0x1f, 0x1f, 0x1f));
  QTextCursor cursor(rows->document());
  cursor.beginEditBlock();
  for (const auto& [start, length] : preview.separators) {
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(highlight);
  }
  cursor.endEditBlock();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Close"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addWidget(problems_);
  // The rows are what the preview is for: they take most of the room.
  layout->addWidget(readings, 1);
  layout->addWidget(rows, 3);
  layout->addWidget(buttons);
  ColourTexts();
  DressDialog(*this, parent);
}

void PreviewDialog::ColourTexts() {
  problems_->setStyleSheet(QStringLiteral("color: %1;").arg(WarningTextColor(palette()).name()));
}

void PreviewDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && problems_ != nullptr) ColourTexts();
}

void PreviewPump::DoEvents() {
  // The window repaints, but a click meanwhile waits: the preview is over in a moment, and
  // the join it shows must not change under it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PreviewJoinCommand(Dialogs& dialogs, QWidget* owner, JoinRequest& request, EventPump& pump,
                        JoinMessages& messages) {
  PreviewPump preview_pump(pump);
  const JoinPreview preview = PreviewJoin(request, preview_pump, kPreviewRows);
  if (preview.refusal) {
    messages.ShowRefusal(*preview.refusal);
    return;
  }
  dialogs.ShowPreview(owner, FormatPreview(preview, request.Options()));
}

}  // namespace weftline
