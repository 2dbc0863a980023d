#include "shell/join_options_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "common/encodings.h"
#include "common/failure.h"
#include "shell/dialogs.h"
#include "shell/options.h"
#include "shell/settings_store.h"
#include "shell/skin.h"
#include "shell/window_layout.h"

namespace weftline {

namespace {

template <class Widget, class... Args>
Widget* Named(const char* name, Args&&... args) {
  auto* w = new Widget(std::forward<Args>(args)...);
  w->setObjectName(QLatin1String(name));
  return w;
}

// A hint under `control` that explains it: drawn in the secondary text colour, and the
// control's description for a screen reader, which reads it with the control.
QLabel* Hint(const QString& text, QWidget* control) {
  auto* label = new QLabel(text);
  label->setObjectName(control->objectName() + QStringLiteral("Hint"));
  label->setWordWrap(true);
  control->setAccessibleDescription(text);
  return label;
}

// The read choices that name no encoding, first in their list, and the write choice that names
// none; the others are the encodings, each with its name as its data.
constexpr int kAsTheyAreItem = 0;
constexpr int kDetectItem = 1;
constexpr int kAutomaticItem = 0;

QString NameText(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A list of the encodings that files can be read in: one entry for each way of decoding, so
// that UTF-8 with a mark, which reads as UTF-8 does, is not offered twice.
void AddReadableEncodings(QComboBox& box) {
  std::vector<std::string_view> decodings;
  for (const Encoding& encoding : KnownEncodings()) {
    if (std::find(decodings.begin(), decodings.end(), encoding.decode_as) != decodings.end())
      continue;
    decodings.push_back(encoding.decode_as);
    box.addItem(QString::fromStdString(encoding.label()), NameText(encoding.name));
  }
}

// Shows in `box` the item of the encoding `name` names, or of one that reads as it does;
// `otherwise` when none is listed.
void ShowEncoding(QComboBox& box, const std::string& name, int otherwise) {
  const Encoding* wanted = FindEncoding(name);
  int index = -1;
  for (int i = 0; wanted != nullptr && i < box.count() && index < 0; ++i) {
    const Encoding* item = FindEncoding(box.itemData(i).toString().toStdString());
    if (item == wanted) index = i;
  }
  for (int i = 0; wanted != nullptr && i < box.count() && index < 0; ++i) {
    const Encoding* item = FindEncoding(box.itemData(i).toString().toStdString());
    if (item != nullptr && item->decode_as == wanted->decode_as) index = i;
  }
  box.setCurrentIndex(index >= 0 ? index : otherwise);
}

}  // namespace

JoinOptionsDialog::JoinOptionsDialog(const JoinOptions& current, QWidget* parent,
                                     bool horizontal_join)
    : QDialog(parent) {
  setObjectName(QStringLiteral("JoinOptionsDialog"));
  setWindowTitle(QStringLiteral("More Options"));

  auto* vertical = Named<QGroupBox>("verticalOptions", QStringLiteral("Vertical joins only"));
  auto* vertical_form = new QFormLayout(vertical);
  skip_lines_ = Named<QSpinBox>("skipLines");
  skip_lines_->setRange(0, std::numeric_limits<int>::max());
  skip_lines_->setSpecialValueText(QStringLiteral("0 (off)"));
  vertical_form->addRow(QStringLiteral("&Header once, lines to skip:"), skip_lines_);
  vertical_form->addRow(
      Hint(QStringLiteral("Left out at the start of every file after the first, so that a "
                          "header the files share appears once."),
           skip_lines_));
  banner_ = Named<QCheckBox>("banner", QStringLiteral("File &banner: a line before each file"));
  banner_pattern_ = Named<QLineEdit>("bannerPattern");
  vertical_form->addRow(banner_);
  vertical_form->addRow(QStringLiteral("Banner l&ine:"), banner_pattern_);
  vertical_form->addRow(
      Hint(QStringLiteral("{name} is the file's name, {path} the row's text as listed, {n} the "
                          "row's number."),
           banner_pattern_));

  auto* horizontal = Named<QGroupBox>("horizontalOptions", QStringLiteral("Horizontal joins only"));
  auto* horizontal_box = new QVBoxLayout(horizontal);
  align_columns_ = Named<QCheckBox>(
      "alignColumns", QStringLiteral("&Aligned columns: a file that has run out still gives an "
                                     "empty text and its separator"));
  horizontal_box->addWidget(align_columns_);
  quote_fields_ = Named<QCheckBox>("quoteFields", QStringLiteral("&Quote fields as CSV"));
  horizontal_box->addWidget(quote_fields_);
  horizontal_box->addWidget(
      Hint(QStringLiteral("A field that holds the separator, a double quote or a line break is "
                          "put in double quotes, its double quotes doubled. Each file's line is "
                          "one field: a line of a CSV file with several columns becomes one "
                          "quoted field when it holds the separator. Implies aligned columns."),
           quote_fields_));

  auto* both = Named<QGroupBox>("commonOptions", QStringLiteral("Both directions"));
  auto* both_form = new QFormLayout(both);
  crlf_ = Named<QRadioButton>("lineEndCrLf", QStringLiteral("C&R LF"));
  lf_ = Named<QRadioButton>("lineEndLf", QStringLiteral("&LF"));
  cr_ = Named<QRadioButton>("lineEndCr", QStringLiteral("CR onl&y"));
  keep_ = Named<QRadioButton>("lineEndKeep", QStringLiteral("&Keep each line's own"));
  auto* line_ends = new QHBoxLayout;
  auto* line_end_group = new QButtonGroup(this);
  for (QRadioButton* end : {crlf_, lf_, cr_, keep_}) {
    line_ends->addWidget(end);
    line_end_group->addButton(end);
  }
  line_ends->addStretch();
  both_form->addRow(QStringLiteral("Line ends:"), line_ends);
  both_form->addRow(Hint(QStringLiteral("Keep: each line ends as it did in its file (CR LF, LF or "
                                        "CR), and a last line without an end gets none, so the "
                                        "next file's first line follows it. Vertical joins only: "
                                        "a row of a horizontal join has no line end of its own."),
                         keep_));
  // Not to be chosen for a horizontal join; a choice made for vertical joins still shows, and
  // stays unless another is made.
  keep_->setEnabled(!horizontal_join);
  output_name_ = Named<QLineEdit>("outputName");
  both_form->addRow(QStringLiteral("Output file &name:"), output_name_);
  decompress_ = Named<QCheckBox>("decompress",
                                 QStringLiteral("Read co&mpressed files (.gz, .bz2, .xz, .zst)"));
  both_form->addRow(decompress_);
  both_form->addRow(
      Hint(QStringLiteral("A file is known as compressed by its first bytes, whatever its name; "
                          "other files are read as they are. Add All then also takes "
                          "app.log.gz for the extension log."),
           decompress_));
  AddEncodingRows(*both_form);

  problem_ = Named<QLabel>("problem");
  problem_->setWordWrap(true);
  problem_->hide();

  // Restore Defaults first, then OK and Cancel: in this order a screen reader reads them and
  // Tab reaches them, as they stand.
  auto* buttons = Named<QDialogButtonBox>("buttons", QDialogButtonBox::RestoreDefaults);
  buttons->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("Restore &Defaults"));
  buttons->addButton(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
  buttons->addButton(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
          [this] { ShowOptions(JoinOptions{}); });

  // The options scroll when the screen has no room for all of them (a large scale or font);
  // the reason and the buttons stay in view.
  auto* options = Named<QWidget>("options");
  auto* options_box = new QVBoxLayout(options);
  options_box->setContentsMargins(0, 0, 0, 0);
  options_box->addWidget(vertical);
  options_box->addWidget(horizontal);
  options_box->addWidget(both);
  options_area_ = new ControlsScrollArea;
  options_area_->setObjectName(QStringLiteral("optionsArea"));
  options_area_->setWidget(options);
  options_area_->SetMinimumRows(6 * fontMetrics().height());
  // Room for the scroll bar beside the widest option, so that none is cut when it shows.
  options_area_->setMinimumWidth(options->sizeHint().width() +
                                 style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // A field reached by its Alt letter or by Tab comes into view.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && options_area_->widget()->isAncestorOf(now))
      options_area_->ensureWidgetVisible(now);
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(options_area_, 1);
  layout->addWidget(problem_);
  layout->addWidget(buttons);

  connect(banner_, &QCheckBox::toggled, banner_pattern_, &QWidget::setEnabled);
  // What the user sets is kept while quoting shows the box checked and disabled.
  connect(align_columns_, &QCheckBox::toggled, this, [this](bool on) {
    if (align_columns_->isEnabled()) align_chosen_ = on;
  });
  connect(quote_fields_, &QCheckBox::toggled, this, [this](bool on) { ShowQuoting(on); });
  // A corrected name clears the reason it was refused for.
  connect(output_name_, &QLineEdit::textEdited, problem_, &QWidget::hide);
  ShowOptions(current);
  ColourTexts();
  DressDialog(*this, parent);
}

void JoinOptionsDialog::AddEncodingRows(QFormLayout& form) {
  read_encoding_ = Named<QComboBox>("readEncoding");
  read_encoding_->addItem(QStringLiteral("As they are"));
  read_encoding_->addItem(QStringLiteral("Detect"));
  AddReadableEncodings(*read_encoding_);
  form.addRow(QStringLiteral("Read &unmarked files as:"), read_encoding_);
  form.addRow(Hint(QStringLiteral("As they are copies each file's bytes unchanged. Detect reads a "
                                  "file whose start is valid UTF-8 as UTF-8 and tells the "
                                  "encoding of any other from its start. A named encoding reads "
                                  "every file in it. A file that starts with a UTF-16 or UTF-32 "
                                  "mark is read by its mark, whatever the choice."),
                   read_encoding_));
  fallback_encoding_ = Named<QComboBox>("fallbackEncoding");
  AddReadableEncodings(*fallback_encoding_);
  form.addRow(QStringLiteral("If detection cannot &tell, read as:"), fallback_encoding_);
  form.addRow(Hint(QStringLiteral("With Detect: the encoding of a file whose encoding cannot be "
                                  "told. After the join the status line names such files."),
                   fallback_encoding_));
  write_encoding_ = Named<QComboBox>("writeEncoding");
  write_encoding_->addItem(QStringLiteral("Automatic"), QString());
  for (const Encoding& encoding : KnownEncodings()) {
    if (encoding.writable())
      write_encoding_->addItem(QString::fromStdString(encoding.label()), NameText(encoding.name));
  }
  form.addRow(QStringLiteral("&Write as:"), write_encoding_);
  form.addRow(
      Hint(QStringLiteral("Automatic keeps the files' own bytes when they are read as they are, "
                          "and writes what is decoded as UTF-8; a horizontal join whose last file "
                          "is UTF-16 writes UTF-16. Any other choice decodes every line and writes "
                          "the whole output in that encoding; a character it cannot hold is "
                          "written as ? and counted after the join."),
           write_encoding_));
  connect(read_encoding_, &QComboBox::currentIndexChanged, fallback_encoding_,
          [this](int index) { fallback_encoding_->setEnabled(index == kDetectItem); });
}

void JoinOptionsDialog::ShowEncodings(const JoinOptions& options) {
  switch (options.read_mode) {
    case ReadEncoding::kAsTheyAre:
      read_encoding_->setCurrentIndex(kAsTheyAreItem);
      break;
    case ReadEncoding::kDetect:
      read_encoding_->setCurrentIndex(kDetectItem);
      break;
    case ReadEncoding::kNamed:
      ShowEncoding(*read_encoding_, options.read_encoding, kAsTheyAreItem);
      break;
  }
  fallback_encoding_->setEnabled(read_encoding_->currentIndex() == kDetectItem);
  ShowEncoding(*fallback_encoding_, options.fallback_encoding,
               fallback_encoding_->findData(NameText(kDefaultFallbackEncoding)));
  ShowEncoding(*write_encoding_, options.write_encoding, kAutomaticItem);
}

void JoinOptionsDialog::ReadEncodings(JoinOptions& options) const {
  const int read = read_encoding_->currentIndex();
  options.read_mode = read == kAsTheyAreItem ? ReadEncoding::kAsTheyAre
                      : read == kDetectItem  ? ReadEncoding::kDetect
                                             : ReadEncoding::kNamed;
  if (options.read_mode == ReadEncoding::kNamed)
    options.read_encoding = read_encoding_->currentData().toString().toStdString();
  options.fallback_encoding = fallback_encoding_->currentData().toString().toStdString();
  options.write_encoding = write_encoding_->currentData().toString().toStdString();
}

void JoinOptionsDialog::ColourTexts() {
  const QString hint = QStringLiteral("color: %1;").arg(SecondaryTextColor(palette()).name());
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->objectName().endsWith(QStringLiteral("Hint"))) label->setStyleSheet(hint);
  }
  problem_->setStyleSheet(QStringLiteral("color: %1;").arg(WarningTextColor(palette()).name()));
}

void JoinOptionsDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && problem_ != nullptr) ColourTexts();
}

JoinOptions JoinOptionsDialog::Chosen() const {
  JoinOptions o;
  o.skip_lines = skip_lines_->value();
  o.banner = banner_->isChecked();
  o.banner_pattern = banner_pattern_->text().toStdString();
  o.line_end = lf_->isChecked()     ? LineEnd::kLf
               : cr_->isChecked()   ? LineEnd::kCr
               : keep_->isChecked() ? LineEnd::kKeep
                                    : LineEnd::kCrLf;
  o.align_columns = align_chosen_;
  o.quote_fields = quote_fields_->isChecked();
  o.decompress = decompress_->isChecked();
  o.output_name = output_name_->text().toStdString();
  ReadEncodings(o);
  return o;
}

void JoinOptionsDialog::ShowOptions(const JoinOptions& options) {
  skip_lines_->setValue(options.skip_lines);
  banner_->setChecked(options.banner);
  banner_pattern_->setText(QString::fromStdString(options.banner_pattern));
  banner_pattern_->setEnabled(options.banner);
  switch (options.line_end) {
    case LineEnd::kCrLf:
      crlf_->setChecked(true);
      break;
    case LineEnd::kLf:
      lf_->setChecked(true);
      break;
    case LineEnd::kCr:
      cr_->setChecked(true);
      break;
    case LineEnd::kKeep:
      keep_->setChecked(true);
      break;
  }
  align_chosen_ = options.align_columns;
  quote_fields_->setChecked(options.quote_fields);
  ShowQuoting(options.quote_fields);
  decompress_->setChecked(options.decompress);
  output_name_->setText(QString::fromStdString(options.output_name));
  ShowEncodings(options);
  problem_->hide();
}

void JoinOptionsDialog::ShowQuoting(bool on) {
  const bool chosen = align_chosen_;
  align_columns_->setEnabled(!on);
  align_columns_->setChecked(on || chosen);
}

int JoinOptionsDialog::MostHeight() const {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return QWIDGETSIZE_MAX;
  // The window's frame takes its part of the screen too.
  return screen->availableGeometry().height() - (frameGeometry().height() - height());
}

void JoinOptionsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first size comes from each hint's height at some other width: at a large font the
  // wrapped hints then need more lines than it gave them. Grown to show every option, or
  // made no taller than the screen, where the options scroll.
  const QWidget* options = options_area_->widget();
  const int width = options_area_->viewport()->width();
  const int options_height =
      options->hasHeightForWidth() ? options->heightForWidth(width) : options->sizeHint().height();
  const int needed = height() - options_area_->viewport()->height() + options_height;
  const int most = MostHeight();
  if (needed > height() || height() > most) resize(this->width(), std::min(needed, most));
  // Placed for its first size, it may now reach below the screen: it moves up as far.
  if (const QScreen* screen = this->screen()) {
    const QRect room = screen->availableGeometry();
    const int below = frameGeometry().bottom() - room.bottom();
    if (below > 0) move(x(), std::max(room.top(), y() - below));
  }
}

void JoinOptionsDialog::accept() {
  if (const auto problem = OutputNameProblem(output_name_->text().toStdString())) {
    problem_->setText(QString::fromStdString(*problem));
    problem_->show();
    // Room for the message below the fields, not taken from them, as far as the screen has it.
    resize(width(), std::min(height() + problem_->sizeHint().height(), MostHeight()));
    output_name_->setFocus();
    output_name_->selectAll();
    return;
  }
  QDialog::accept();
}

void ChooseMoreOptions(Dialogs& dialogs, QWidget* owner, SettingsStore& store,
                       SettingsWriteWarning& warning, const JoinOptions& current, bool horizontal,
                       const std::function<void(const JoinOptions&)>& use) {
  const std::optional<JoinOptions> chosen = dialogs.MoreOptions(owner, current, horizontal);
  if (!chosen || *chosen == current) return;
  try {
    store.WriteJoinOptions(*chosen);
  } catch (const Failure& failure) {
    warning.Show(failure.reason());
  }
  use(*chosen);
}

}  // namespace weftline
