#pragma once
// Reading and saving the files of the viewer and the editor.
#include <cstdint>
#include <string>

namespace zor {

// File names are the file system's bytes (UTF-8 on Linux); texts on the screen are CP437.
std::string FileNameForDisplay(const std::string& path);
// A name typed as CP437 text, as the file system spells it.
std::string FileNameFromInput(const std::string& cp437);

enum class ReadResult { Ok, Missing, Failed };

// Reads a regular file, as far as the size it reports (platform/os/atomic_file); Missing when
// nothing of that name exists. Failed, with tooLarge set, for a file of more than maxBytes.
ReadResult ReadWholeFile(const std::string& path, std::string& bytes,
                         std::uint64_t maxBytes = UINT64_MAX, bool* tooLarge = nullptr);

// The backup name of a file: the extension replaced by ".BAK"; a name without extension, or
// whose only dot is its first character, gets ".BAK" appended.
std::string BackupName(const std::string& path);

enum class SaveResult { Ok, CreateFailed, WriteFailed };

// Saves bytes under path (through a symbolic link into the file it names): an existing file
// is first copied to its backup name, then the new version replaces it in one step, so that
// a failed save never leaves a half-written file. An existing file keeps its mode and, where
// allowed, its owner; a write-protected one is not replaced. failedName tells which file
// could not be created or written.
SaveResult SaveFileWithBackup(const std::string& path, const std::string& bytes,
                              std::string& failedName);

} // namespace zor
