#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "host/join_options.h"

class QWidget;

namespace weftline {

struct PreviewText;

// The icon of a message box.
enum class MessageIcon { kNone, kInformation, kQuestion, kWarning, kCritical };

// The buttons of a message box.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };

// The button the user closed a message box with.
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

// Every modal box the window opens goes through this interface, so that tests can script the
// answers instead of waiting for a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal message box; returns the button that closed it.
  virtual MessageAnswer Message(QWidget* owner, const QString& text, const QString& title,
                                MessageIcon icon, MessageButtons buttons) = 0;

  // A modal prompt for one line of text; the typed text, or the empty text on cancel.
  virtual QString InputBox(QWidget* owner, const QString& prompt, const QString& title,
                           const QString& default_text) = 0;

  // A modal open-file dialog, opened in `start_folder`. `filters` are entries like "Text Files
  // (*.txt)". Returns the chosen files' full paths; empty on cancel.
  virtual QStringList OpenFiles(QWidget* owner, const QString& title, const QStringList& filters,
                                bool multi_select, const QString& start_folder) = 0;

  // A modal save-file dialog, opened at `start_path` (a folder, or a file name in one), that
  // adds `default_suffix` (without its dot) to a name typed without an extension. It does not
  // ask about a file that is there: the caller does. The chosen path, or the empty text on
  // cancel.
  virtual QString SaveFile(QWidget* owner, const QString& title, const QStringList& filters,
                           const QString& start_path, const QString& default_suffix) = 0;

  // A modal chooser of one existing folder, opened at `start_folder` when that exists. The
  // chosen folder's path, or the empty text on cancel.
  virtual QString BrowseFolder(QWidget* owner, const QString& title,
                               const QString& start_folder) = 0;

  // Shows a folder in the user's file manager. False when no program could be asked to.
  virtual bool ShowFolder(const QString& folder) = 0;

  // Opens a file or a folder with the program the desktop chose for it. False when the desktop
  // could not be asked to.
  virtual bool OpenPath(const QString& path) = 0;

  // A modal box that lists many failures at once: `intro` above `lines`, one a line, in a text
  // that scrolls and can be selected, with a button that copies the lines. Warning icon, OK.
  virtual void FailureList(QWidget* owner, const QString& title, const QString& intro,
                           const QStringList& lines) = 0;

  // The modal More Options dialog, showing `current` for a join in the direction the window has
  // selected (`horizontal` or not): the options the user accepted (their output file name
  // usable), or nothing on cancel.
  virtual std::optional<JoinOptions> MoreOptions(QWidget* owner, const JoinOptions& current,
                                                 bool horizontal) = 0;

  // The modal preview of a join, until the user closes it.
  virtual void ShowPreview(QWidget* owner, const PreviewText& preview) = 0;
};

}  // namespace weftline
