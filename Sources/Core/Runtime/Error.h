#pragma once
// Error reports. No function throws: one that can fail returns a CError*,
// null meaning success. The detecting function starts the report with its
// message and location line; each caller passing it on adds its own location
// line (and message, if it has one), so the report reads innermost first.
// Message texts start with their key ("@zanstr_<Class>_<method>_<Id> ") and
// use %1 … %5 for the arguments.

#include "Sources/Core/Runtime/StringArray.h"

namespace zan {

class CError
{
public:
  [[nodiscard]] static CError* add(CError* report, const CString& path, int32_t line, const CString& context, const CString& message,
                     const CString& arg1 = gEmptyString, const CString& arg2 = gEmptyString,
                     const CString& arg3 = gEmptyString, const CString& arg4 = gEmptyString,
                     const CString& arg5 = gEmptyString);

  // To the console log, each line cut to 1023 bytes (wide lines narrowed).
  static void print(const CError* report);
  // A line feed, then every line in UTF-8 on standard output.
  static void printStdout(const CError* report);
  // Every line followed by "\n".
  static CString getText(const CError* report);
  // Every line (or only the first) into text, then destroys the report;
  // false and an empty text for a null report.
  static bool takeText(CError* report, CString& text, bool allLines);
  static void destroy(CError* report);
  // For callers that drop a failure: print, then destroy; null does nothing.
  static void printAndDestroy(CError* report);

  const CStringArray& lines() const { return mLines; }

  // The system's error number (errno) of the call whose failure started
  // report, so that a caller can name it in its own words; 0 when none was
  // noted (or no report). The first note stays: it is the innermost.
  [[nodiscard]] static CError* withSystemError(CError* report, int32_t error);
  static int32_t systemError(const CError* report);

private:
  CError() = default;
  ~CError() = default;

  CStringArray mLines;
  int32_t mSystemError = 0;
};

// Logs a failed boundary check: one console line "path( line ) // Check
// failed: condition". No allocation; it takes the console mutex.
void writeFailedCheck(const char* condition, const char* path, int32_t line);

} // namespace zan

// Starts a report at this place: ZAN_ERROR_NEW(context, message, args...).
#define ZAN_ERROR_NEW(context, ...) ::zan::CError::add(nullptr, __FILE__, __LINE__, (context), __VA_ARGS__)
// Adds this place (and an optional message) to a report that is passed on:
// return ZAN_ERROR_ADD(report, context, message, args...).
#define ZAN_ERROR_ADD(report, context, ...) ::zan::CError::add((report), __FILE__, __LINE__, (context), __VA_ARGS__)
// Starts a report of a failed system call: its error number fills the
// message's last argument and goes with the report (CError::systemError).
// error is read twice: pass a variable holding errno, or a constant.
// ZAN_SYSTEM_ERROR_NEW(error, context, message, args...).
#define ZAN_SYSTEM_ERROR_NEW(error, context, ...) \
  ::zan::CError::withSystemError(ZAN_ERROR_NEW(context, __VA_ARGS__, ::zan::CString::fromInt(error)), (error))
// Passes a report on with only this place's location line.
#define ZAN_ERROR_PASS(report, context) \
  ::zan::CError::add((report), __FILE__, __LINE__, (context), ::zan::gEmptyString)

// A check at a boundary that the host or outside data reach: when the
// condition fails, logs it with this place and returns the value given
// (nothing for a void function). Never aborts, so a host or a damaged file
// cannot end the process; invariants inside the framework stay assert.
//   ZAN_CHECK_RETURN(data != nullptr, kResultInvalidArgument);
//   ZAN_CHECK_RETURN(count >= 0);
#define ZAN_CHECK_RETURN(condition, ...)                               \
  do {                                                                 \
    if (__builtin_expect(!(condition), 0)) {                           \
      ::zan::writeFailedCheck(#condition, __FILE__, __LINE__);         \
      return __VA_ARGS__;                                              \
    }                                                                  \
  } while (0)
