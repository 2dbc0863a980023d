/*
 * Stands in for the program's dialogs in tests. Each call appends its arguments to a record list
 * for the test to inspect, then returns the next answer from a queue the test filled beforehand.
 * When a queue is empty, the call falls back to a default: an empty string or list, no options, or
 * true for ShowFolder and OpenPath. For a message the default is kOk, or kNo when it offers Yes
 * and No. Message and FailureList also call an optional hook with the record just added, so a test
 * can act while the call is still in progress.
 */
#include "tests/support/scripted_dialogs.h"

namespace weftline {

namespace {

// Takes the front answer of `queue`, or `fallback` when none is queued; each answer is used once,
// in the order it was queued.
template <class T>
T TakeOr(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace

MessageAnswer ScriptedDialogs::Message(QWidget*, const QString& text, const QString& title,
                                       MessageIcon icon, MessageButtons buttons) {
  messages.push_back({text, title, icon, buttons});
  // The record is stored before the hook runs, so messages.back() is this call's record.
  if (on_message) on_message(messages.back());
  MessageAnswer fallback = MessageAnswer::kOk;
  // With nothing queued, a Yes/No question gets No.
  if (buttons == MessageButtons::kYesNo) fallback = MessageAnswer::kNo;
  return TakeOr(message_answers, fallback);
}

QString ScriptedDialogs::InputBox(QWidget*, const QString& prompt, const QString& title,
                                  const QString& default_text) {
  inputs.push_back({prompt, title, default_text});
  return TakeOr(input_answers, QString());
}

QStringList ScriptedDialogs::OpenFiles(QWidget*, const QString& title, const QStringList& filters,
                                       bool multi_select, const QString& start_folder) {
  open_files.push_back({title, filters, multi_select, start_folder});
  return TakeOr(open_files_answers, QStringList());
}

QString ScriptedDialogs::SaveFile(QWidget*, const QString& title, const QStringList& filters,
                                  const QString& start_path, const QString& default_suffix) {
  save_files.push_back({title, filters, start_path, default_suffix});
  return TakeOr(save_file_answers, QString());
}

QString ScriptedDialogs::BrowseFolder(QWidget*, const QString& title, const QString& start_folder) {
  browses.push_back({title, start_folder});
  return TakeOr(browse_answers, QString());
}

bool ScriptedDialogs::ShowFolder(const QString& folder) {
  shown_folders.push_back(folder);
  return TakeOr(show_folder_answers, true);
}

void ScriptedDialogs::FailureList(QWidget*, const QString& title, const QString& intro,
                                  const QStringList& lines) {
  failure_lists.push_back({title, intro, lines});
  if (on_failure_list) on_failure_list(failure_lists.back());
}

bool ScriptedDialogs::OpenPath(const QString& path) {
  opened_paths.push_back(path);
  return TakeOr(open_path_answers, true);
}

std::optional<JoinOptions> ScriptedDialogs::MoreOptions(QWidget*, const JoinOptions& current,
                                                        bool horizontal) {
  more_options_shown.push_back(current);
  more_options_horizontal.push_back(horizontal);
  return TakeOr(more_options_answers, std::optional<JoinOptions>());
}

void ScriptedDialogs::ShowPreview(QWidget*, const PreviewText& preview) {
  previews.push_back(preview);
}

// Only the texts, in the order the messages came, for checks that ignore title, icon and buttons.
QStringList ScriptedDialogs::MessageTexts() const {
  QStringList texts;
  for (const auto& m : messages) texts << m.text;
  return texts;
}

}  // namespace weftline
