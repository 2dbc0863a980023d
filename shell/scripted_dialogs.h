#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "shell/dialogs.h"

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
  // Whether the desktop could open each path; true when empty.
  std::deque<bool> open_path_answers;
  // Runs inside every Message call, before it returns.
  std::function<void(const MessageCall&)> on_message;

  std::vector<MessageCall> messages;
  std::vector<InputCall> inputs;
  std::vector<OpenFilesCall> open_files;
  std::vector<BrowseCall> browses;
  std::vector<QString> shown_folders;
  std::vector<QString> opened_paths;

  MessageAnswer Message(QWidget* owner, const QString& text, const QString& title, MessageIcon icon,
                        MessageButtons buttons) override;
  QString InputBox(QWidget* owner, const QString& prompt, const QString& title,
                   const QString& default_text) override;
  QStringList OpenFiles(QWidget* owner, const QString& title, const QStringList& filters,
                        bool multi_select) override;
  QString BrowseFolder(QWidget* owner, const QString& title, const QString& start_folder) override;
  void ShowFolder(const QString& folder) override;
  bool OpenPath(const QString& path) override;

  // The texts of every message shown so far.
  QStringList MessageTexts() const;
};

}  // namespace weftline
