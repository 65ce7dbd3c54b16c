#pragma once
// What a tool says about a file the user named and it could not use: one
// line naming the file as the user gave it, with the reason in words (the
// system's text for its error), never a temporary file or an error number.
// The framework's reports keep their own texts; these lines are the tools'.
// Main thread of a program.

#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

class CFileReplacement;

// What "*" names as an output: the standard output (a render's output), or
// a file of that name (state save, the editor's picture).
enum class EStar
{
  kStandardOutput,
  kFileName,
};

// Why path cannot be read, in words; empty when its first byte reads.
std::string unreadableReason(const std::string& path);

// Why no file can be written at path, in words, found by doing what a writer
// does: path is a folder; its links cannot be followed, with the system's
// text for the step that failed ("Too many levels of symbolic links" for a
// loop or a chain longer than the system follows; a folder missing or not
// searchable, a name too long); they lead to a FIFO, socket or device, or to
// a file without a path (a deleted one); a file the writers may not open for
// writing (the system's reason, root's too); or no file can be made beside
// it (beside the target of a link, in the folder the walk held; a probe made
// and removed at once, under a name no other user can know, so a name taken
// is never the reason). Empty when nothing stands in the way.
// "*" as the standard output is never refused.
std::string unwritableReason(const std::string& path, EStar star);

// A file a tool reads that its output must not replace: what it is to the
// user ("the input", "the state file", "the bundle's module") and its path.
struct CToolInput
{
  std::string role;
  std::string path;
};

// Why path may not be the output whatever its folder allows, in words; empty
// when nothing stands in the way. A file not there yet is never refused; a
// loop of symbolic links or a chain too long is ("Too many levels of
// symbolic links": the rename would replace a link); a FIFO, a socket or a
// device is (a device is not written through: the writers replace a file
// whole); so is the file of one of inputs (the same
// device and inode, links followed: a link, a hard link or another spelling
// of it), since the render would replace what it reads; and, as cp refuses
// it, a file the writers could not open for writing (the system's reason:
// "Permission denied", "Read-only file system"), or one whose access ACL the
// replacement could not keep (it
// would be the user's file, or lack its group). An input not there is left
// to its reader. "*" among inputs is the standard input's file; as the
// output it is the standard output's file (then what that stream is, is
// refusedStandardStreams') or a file of that name, as star says. A standard
// stream is compared only when it is a regular file: a terminal or a pipe
// may be both streams, and is refusedStandardStreams' to name. Only a
// render's refusals of a FIFO or a device add that * writes to the standard
// output.
std::string refusedOutput(const std::string& path, const std::vector<CToolInput>& inputs, EStar star);

// The same-file part of refusedOutput alone, for a writer that may write
// into a FIFO or a device: "it is <role> <path> itself, …" when path is the
// file of one of inputs; else empty.
std::string replacedInput(const std::string& path, const std::vector<CToolInput>& inputs, EStar star);

// Why "*" as a render's output (the standard output) or input (the
// standard input) cannot be used, in words. The audio files are read and
// written with seeks, so the stream must be a regular file: "the standard
// output is a pipe: * needs a file" for a pipe, a socket, a terminal, a
// device or a closed stream. The writer puts the header's sizes at the
// start of its file last, so the standard output must be an empty file at
// its start open for writing (the shell's ">"): one open for reading only,
// for appending (">>"), at another byte or holding bytes ("1<>" keeps them)
// is refused. The reader takes a whole file from its start: a standard
// input at another byte or open for writing only is refused. Empty when
// neither is "*" or each "*" is such a file. Asked before anything is read
// or written, after refusedOutput (a standard output appending to the input
// is named as the input).
std::string refusedStandardStreams(const std::string& output, const std::string& input);

// Why path cannot be a render's input whatever it holds, in words: a FIFO
// (its open would wait for a writer), a pipe (a shell's <(…)), a socket or a
// device, none of which the reader can seek in: "PATH is a FIFO: the input
// needs a file". Asked before the input is opened; empty for "*"
// (refusedStandardStreams'), a file, a folder or a path not there (left to
// the reader).
std::string refusedInput(const std::string& path);

// The line for a file that could not be read (the report, destroyed):
// "cannot read PATH: <reason>", the reason from unreadableReason, else the
// report's message.
std::string inputFailure(const std::string& path, CError* report);

// The line for an audio file the reader refused (the report, destroyed):
// "cannot read PATH: <reason>", "PATH is not a WAV, RF64, WAVE64, AIFF or
// AIFF-C file" when its first bytes are none of those, "cannot read PATH
// as audio: the header's sizes were not filled in (the file was written by a
// streaming program)" for a WAV file's placeholder sizes, "… the file ends
// after M of the N frames its header claims" for a cut one, else "cannot
// read PATH as audio: <the report's message>" (its first letter made small and
// its full stop dropped, as the tools' own lines are).
std::string audioInputFailure(const std::string& path, CError* report);

// The line for an audio file the reader opened that a writer left
// unfinished: "cannot read PATH as audio: the file ends after M of the N
// frames its header claims" (a cut file, whose frames the reader would only
// miss once the render wrote its output), or the line audioInputFailure
// gives for placeholder sizes; empty for a whole file. WAV and RF64 files.
std::string cutAudioInput(const std::string& path);

// The line for an output that could not be written (the report, destroyed):
// "cannot write PATH: <reason>", the reason from unwritableReason, the
// file-size limit ("the output reached the file-size limit (ulimit -f) of N
// bytes": unfinished's temporary file, or for "*" as the standard output
// that stream's file, holds that many), the system's text for the error
// number the report carries (CError::systemError), or a full disk where
// the links of PATH lead, else the report's message. Made while the
// unfinished file is still there (unfinished may be null).
std::string outputFailure(const std::string& path, CError* report, EStar star, const CFileReplacement* unfinished);

// Writes bytes as the file path names, replaced whole (CFileReplacement: a
// link's target, its mode and ACL kept), however many, and synced before
// the rename; its temporary file is named for removal on the signals a tool
// took over (InterruptCleanup.h) while it is there. Empty when written; else
// the line of outputFailure, made before the unfinished file goes. Main
// thread.
std::string replaceWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, EStar star);

} // namespace zan
