#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "shell/dialogs.h"
#include "shell/preview_dialog.h"

namespace weftline {

// Dialogs for tests: every call is recorded, answers come from queues filled beforehand, and
// an optional hook runs while a message box "is open" (to act during a modal box).
class ScriptedDialogs : public Dialogs {
 public:
  struct MessageCall {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
  };
  struct InputCall {
    QString prompt;
    QString title;
    QString default_text;
  };
  struct OpenFilesCall {
    QString title;
    QStringList filters;
    bool multi_select;
    QString start_folder;
  };
  struct SaveFileCall {
    QString title;
    QStringList filters;
    QString start_path;
    QString default_suffix;
  };
  struct FailureListCall {
    QString title;
    QString intro;
    QStringList lines;
  };
  struct BrowseCall {
    QString title;
    QString start_folder;
  };

  // Answers handed out in order; when a queue is empty a box answers OK (or No for Yes/No),
  // a prompt and the file and folder choosers answer as if cancelled.
  std::deque<MessageAnswer> message_answers;
  std::deque<QString> input_answers;
  std::deque<QStringList> open_files_answers;
  std::deque<QString> browse_answers;
  // The paths "chosen" in save-file dialogs, as the dialog gives them back.
  std::deque<QString> save_file_answers;
  // Whether the desktop could open each path; true when empty.
  std::deque<bool> open_path_answers;
  // Whether the file manager could show each folder; true when empty.
  std::deque<bool> show_folder_answers;
  // The options "accepted" in More Options; nothing is a cancel, and so is an empty queue.
  std::deque<std::optional<JoinOptions>> more_options_answers;
  // Runs inside every Message call, before it returns.
  std::function<void(const MessageCall&)> on_message;
  // Runs inside every FailureList call, before it returns.
  std::function<void(const FailureListCall&)> on_failure_list;

  std::vector<MessageCall> messages;
  std::vector<InputCall> inputs;
  std::vector<OpenFilesCall> open_files;
  std::vector<BrowseCall> browses;
  std::vector<SaveFileCall> save_files;
  std::vector<QString> shown_folders;
  std::vector<FailureListCall> failure_lists;
  std::vector<QString> opened_paths;
  // The options each More Options dialog was opened with.
  std::vector<JoinOptions> more_options_shown;
  // Whether each was opened for a horizontal join.
  std::vector<bool> more_options_horizontal;
  std::vector<PreviewText> previews;

  // Records the box in `messages`, runs `on_message`, then takes the next message answer.
  MessageAnswer Message(QWidget* owner, const QString& text, const QString& title, MessageIcon icon,
                        MessageButtons buttons) override;
  // Records the prompt in `inputs` and takes the next input answer.
  QString InputBox(QWidget* owner, const QString& prompt, const QString& title,
                   const QString& default_text) override;
  // Records the dialog in `open_files` and takes the next list of chosen files.
  QStringList OpenFiles(QWidget* owner, const QString& title, const QStringList& filters,
                        bool multi_select, const QString& start_folder) override;
  // Records the dialog in `save_files` and takes the next path.
  QString SaveFile(QWidget* owner, const QString& title, const QStringList& filters,
                   const QString& start_path, const QString& default_suffix) override;
  // Records the chooser in `browses` and takes the next folder.
  QString BrowseFolder(QWidget* owner, const QString& title, const QString& start_folder) override;
  // Records the folder in `shown_folders` and takes the next answer of the file manager.
  bool ShowFolder(const QString& folder) override;
  // Records the list in `failure_lists`; runs `on_failure_list` meanwhile.
  void FailureList(QWidget* owner, const QString& title, const QString& intro,
                   const QStringList& lines) override;
  // Records the path in `opened_paths` and takes the next answer of the desktop.
  bool OpenPath(const QString& path) override;
  // Records the options shown in `more_options_shown`, and the direction in
  // `more_options_horizontal`, and takes the next answer.
  std::optional<JoinOptions> MoreOptions(QWidget* owner, const JoinOptions& current,
                                         bool horizontal) override;
  // Only records the preview in `previews`.
  void ShowPreview(QWidget* owner, const PreviewText& preview) override;

  // The texts of every message shown so far.
  QStringList MessageTexts() const;
};

}  // namespace weftline
