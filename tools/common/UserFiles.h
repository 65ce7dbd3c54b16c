#pragma once
// What a tool says about a file the user named and it could not use: one
// line naming the file as the user gave it, with the reason in words (the
// system's text for its error), never a temporary file or an error number.
// The framework's reports keep their own texts; these lines are the tools'.
// Main thread of a program.

#include "Sources/Core/Runtime/Error.h"

#include <string>

namespace zan {

// Why path cannot be read, in words; empty when its first byte reads.
std::string unreadableReason(const std::string& path);

// Why no file can be written at path, in words, found by doing what a writer
// does: path is a folder, or no file can be made beside it (a probe made
// and removed at once). Empty when nothing stands in the way. "*" (the
// standard output) is never refused.
std::string unwritableReason(const std::string& path);

// The line for a file that could not be read (the report, destroyed):
// "cannot read PATH: <reason>", the reason from unreadableReason, else the
// report's message.
std::string inputFailure(const std::string& path, CError* report);

// The line for an audio file the reader refused (the report, destroyed):
// "cannot read PATH: <reason>", "PATH is not a WAV, RF64, WAVE64, AIFF or
// AIFF-C file" when its first bytes are none of those, else "cannot read
// PATH as audio: <the report's message>".
std::string audioInputFailure(const std::string& path, CError* report);

// The line for an output that could not be written (the report, destroyed):
// "cannot write PATH: <reason>", the reason from unwritableReason or a full
// disk, else the report's message.
std::string outputFailure(const std::string& path, CError* report);

} // namespace zan
