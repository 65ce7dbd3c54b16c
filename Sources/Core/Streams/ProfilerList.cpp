/*
 * Keeps two maps in step. store links an id and a name in both directions, the id map pointing at
 * the key string held by the name map. open clears both maps, locks the file and parses it; getId
 * answers from the name map or assigns the next id; save writes the id map back through a text
 * writer that takes over the locked file when one is held.
 */
#include "Sources/Core/Streams/ProfilerList.h"

#include "Sources/Core/Streams/FileReader.h"
#include "Sources/Core/Streams/TextReader.h"
#include "Sources/Core/Streams/TextWriter.h"

#ifndef ZAN_PROFILER_LIST_PATH
#define ZAN_PROFILER_LIST_PATH "profiler-list.txt"
#endif

namespace zan {

namespace {

constexpr uint32_t kLockPollMs = 10;

} // namespace

CProfilerList::CProfilerList() : CProfilerList(defaultPath()) {}

CProfilerList::CProfilerList(const CString& path) : mMaxId(-1), mFile(nullptr), mPath(path) {}

CProfilerList::~CProfilerList()
{
  // Closing releases a lock still held by an open without save.
  delete mFile;
}

CString CProfilerList::defaultPath()
{
  return ZAN_PROFILER_LIST_PATH;
}

void CProfilerList::dropFile()
{
  delete mFile;
  mFile = nullptr;
}

void CProfilerList::store(int32_t id, const CString& name)
{
  auto* byName = mByName.findOrAdd(name);
  byName->value = id;
  // A duplicate id in the file repoints the id map to the later name, while the earlier name keeps
  // its own entry with that id.
  mById.findOrAdd(id)->value = &byName->key;
  if (id > mMaxId)
    mMaxId = id;
}

CError* CProfilerList::open(int32_t timeout)
{
  mById.clear();
  mByName.clear();
  mMaxId = -1;
  dropFile();
  mFile = new CFileReader();
  if (CError* e = mFile->open(mPath, true))
    return ZAN_ERROR_PASS(e, gEmptyString);
  bool acquired = false;
  // Failure and timeout are told apart: lock returns an error for the first and leaves acquired
  // false for the second.
  if (CError* e = mFile->lock(acquired, timeout, kLockPollMs)) {
    // A list without its lock holds no file.
    dropFile();
    return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (!acquired) {
    if (CError* e = mFile->close())
      return ZAN_ERROR_PASS(e, gEmptyString);
    dropFile();
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CProfilerList_open File was not locked.");
  }
  CTextReader reader;
  if (CError* e = reader.open(*mFile, false, CTextReader::kUtf8))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // Newlines must reach the loop, because they end a line.
  reader.setSkipNewlines(false);

  // Fields separated by ";": the id, then the name; further fields ignored.
  CString token;
  CString name;
  int32_t id = 0;
  int32_t fields = 0;
  for (;;) {
    const uint32_t c = reader.getChar();
    if (c != ';' && c != '\n' && c != 0) {
      token.appendUnit(int32_t(c));
      continue;
    }
    // An empty field before a ';' still counts as a field, while an empty line adds no field and
    // stores nothing.
    if (!token.isEmpty() || c == ';') {
      if (fields == 0)
        id = token.toInt(0);
      else if (fields == 1)
        name = token;
      ++fields;
    }
    // A newline or the end of input stores the line; e.g. "7;draw;x" gives id 7 and name "draw",
    // and the third field is ignored. A line holding only an id stores it with an empty name.
    if (c != ';') {
      if (fields > 0)
        store(id, name);
      name = gEmptyString;
      fields = 0;
    }
    token = gEmptyString;
    if (c == 0)
      break;
  }

  // With a negative timeout the file is closed here, so save opens the path anew.
  if (timeout < 0) {
    if (CError* e = mFile->close())
      return ZAN_ERROR_PASS(e, gEmptyString);
    dropFile();
  }
  return nullptr;
}

int32_t CProfilerList::getId(const CString& name)
{
  if (const auto* known = mByName.find(name))
    return known->value;
  // Wraps instead of overflowing after an id of 2^31 - 1 in the file.
  mMaxId = int32_t(uint32_t(mMaxId) + 1u);
  store(mMaxId, name);
  return mMaxId;
}

CError* CProfilerList::save()
{
  CTextWriter writer;
  if (mFile) {
    // The writer takes over the locked file, so the list is rewritten without the lock being
    // released first.
    if (CError* e = writer.inherit(*mFile))
      return ZAN_ERROR_PASS(e, gEmptyString);
  } else {
    if (CError* e = writer.open(mPath))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  for (auto* entry = mById.first(); entry; entry = mById.next(entry)) {
    if (CError* e = writer.writeText(CString::fromInt(entry->key) + ";" + *entry->value, true))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  if (CError* e = writer.close(true))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
