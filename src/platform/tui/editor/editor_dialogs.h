#pragma once
// What the editor tells its user and asks: it shows nothing itself. The program answers with
// its message boxes and dialogs, the tests with a recorder (tests/support).
#include "common/ui.h"
#include "platform/tui/core/geometry.h"
#include "platform/tui/editor/editor_core.h"

#include <string>

namespace zor::tui {

class EditorDialogs {
  public:
    // OpenError is the viewer's: a file it cannot open.
    enum class Notice { OutOfMemory, ReadError, WriteError, CreateError, SearchFailed, OpenError };

    virtual ~EditorDialogs() = default;

    // A message with an OK button; fileName names the file of a read, write or create error.
    virtual void notice(Notice notice, const std::string& fileName) = 0;
    // The modified text is about to close: Yes saves, No discards, Cancel keeps it open. An
    // empty name is an untitled text.
    virtual Answer saveModified(const std::string& fileName) = 0;
    // The file was changed on the disk since the editor read or saved it (another program,
    // another zor): Yes saves over that change, No and Cancel do not save.
    virtual Answer saveOverChanged(const std::string& fileName) = 0;
    // The name to save under, edited in place; false when cancelled.
    virtual bool saveAsName(std::string& fileName) = 0;
    // The find and replace dialogs on the data; false when cancelled.
    virtual bool find(FindDialogData& data) = 0;
    virtual bool replace(ReplaceDialogData& data) = 0;
    // Replace the occurrence shown at this screen position?
    virtual Answer confirmReplace(Point occurrence) = 0;
};

} // namespace zor::tui
