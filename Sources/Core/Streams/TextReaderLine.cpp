/*
 * Reads lines from a stream through a byte buffer whose size the caller chooses. CTextReaderLine
 * picks a line reader for the encoding. Each line reader joins the line assembly of CLineReader to
 * a character reader for one encoding. The character readers decode units from the buffer and
 * refill it from the stream when they run short. open must come before readLine, and the end of
 * the data reaches readLine as a character 0, which also ends the line.
 */
#include "Sources/Core/Streams/TextReaderLine.h"

#include "Sources/Core/Runtime/Utf8.h"
#include "Sources/Core/Streams/InputStream.h"

#include <cstring>

namespace zan {

namespace {

// Working room of a new line; grows by half each time it fills.
constexpr int32_t kFirstLineRoom = 80;

} // namespace

// Character readers ---------------------------------------------------------

CError* CTextReaderLine::CCharReader::refill()
{
  // Unread bytes, such as the start of a cut UTF-8 sequence, move to the front of the buffer, so a
  // decoder sees them joined to the bytes read next; count is the room after them, and a full
  // buffer reads nothing.
  uint8_t* start = mBuffer->data();
  if (mAvailable > 0 && mNext != start)
    std::memmove(start, mNext, mAvailable);
  mNext = start;
  int32_t count = int32_t(mBuffer->size() - mAvailable);
  if (count > 0) {
    if (CError* e = mStream->readAvailable(start + mAvailable, count))
      return ZAN_ERROR_PASS(e, gEmptyString);
    mAvailable += uint32_t(count);
  }
  return nullptr;
}

template <class Unit>
CError* CTextReaderLine::CCharReader::getUnit(uint32_t& c)
{
  // Only one refill is tried: when the stream has ended, fewer bytes than a unit are left and the
  // result is the end. A zero unit also reads as 0, which readLine takes as the end.
  if (mAvailable < sizeof(Unit)) {
    if (CError* e = refill())
      return ZAN_ERROR_PASS(e, gEmptyString);
    if (mAvailable < sizeof(Unit)) {
      c = 0;
      return nullptr;
    }
  }
  Unit unit = 0;
  std::memcpy(&unit, mNext, sizeof(Unit));
  mNext += sizeof(Unit);
  mAvailable -= uint32_t(sizeof(Unit));
  c = unit;
  return nullptr;
}

CError* CTextReaderLine::CCharReaderASCII::getChar(uint32_t& c)
{
  return getUnit<uint8_t>(c);
}

CError* CTextReaderLine::CCharReader16::getChar(uint32_t& c)
{
  return getUnit<uint16_t>(c);
}

CError* CTextReaderLine::CCharReader32::getChar(uint32_t& c)
{
  return getUnit<uint32_t>(c);
}

CError* CTextReaderLine::CCharReaderUTF8::getChar(uint32_t& c)
{
  // afterZero lives for one call, so only a zero directly after another zero ends the data; a
  // single zero followed by other text is passed over.
  bool afterZero = false;
  for (;;) {
    if (decodeUtf8Unit(mNext, mAvailable, c)) {
      if (c != 0 || afterZero)
        return nullptr;
      afterZero = true;
      continue;
    }
    // Refilled until a whole sequence is buffered, so passed-over bytes up
    // to the buffer's end cannot end the data early.
    const uint32_t before = mAvailable;
    if (CError* e = refill())
      return ZAN_ERROR_PASS(e, gEmptyString);
    // kMinBufferBytes leaves room for a whole sequence, so no growth here means the stream had
    // nothing more.
    if (mAvailable == before) {
      c = 0; // the end; a cut sequence is dropped
      return nullptr;
    }
  }
}

// Line readers -----------------------------------------------------------------

template <class R>
void CTextReaderLine::CLineReader<R>::attach(CInputStream* stream, CByteBuffer* buffer)
{
  // Setting mAvailable to 0 discards whatever the buffer held from an earlier file, so the first
  // read refills it.
  R::mStream = stream;
  R::mBuffer = buffer;
  R::mNext = buffer->data();
  R::mAvailable = 0;
}

template <class R>
CError* CTextReaderLine::CLineReader<R>::readLine(CString& line, uint32_t& terminator)
{
  // The line is sized ahead to room and trimmed to count on every return, errors included, so the
  // caller never sees unwritten units.
  line = gEmptyString;
  int32_t room = kFirstLineRoom;
  line.setLength(uint32_t(room), false);
  int32_t count = 0;
  for (;;) {
    uint32_t c = 0;
    if (CError* e = R::getChar(c)) {
      line.setLength(uint32_t(count), true);
      return ZAN_ERROR_PASS(e, gEmptyString);
    }
    // Carriage returns are dropped wherever they stand, not only before a line feed.
    if (c == '\r')
      continue;
    if (c == 0 || c == '\n') {
      terminator = c;
      line.setLength(uint32_t(count), true);
      return nullptr;
    }
    // Room grows by half up to kMaxLineUnits: 80, 120, 180, 270 and so on. A line of exactly
    // kMaxLineUnits units is kept, and one more unit is refused.
    if (count == room) {
      if (count >= kMaxLineUnits) {
        line.setLength(uint32_t(count), true);
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CTextReaderLine_readLine_TooLong Line longer than %1 characters.",
                             CString::fromInt(kMaxLineUnits));
      }
      room = int32_t(int64_t(room) * 3 / 2);
      if (room > kMaxLineUnits)
        room = kMaxLineUnits;
      line.setLength(uint32_t(room), true);
    }
    // Units stay narrow until one is 256 or above; makeWide then widens the count units already
    // stored.
    if (c < 256 && !line.isWide()) {
      line.narrow()[count] = char(c);
    } else {
      if (!line.isWide())
        line.makeWide(count);
      line.wide()[count] = int32_t(c);
    }
    ++count;
  }
}

// The member templates are defined only in this file, so each reader used by open is instantiated
// here.
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReaderUTF8>;
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReaderASCII>;
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReader16>;
template class CTextReaderLine::CLineReader<CTextReaderLine::CCharReader32>;

static_assert(sizeof(CTextReaderLine::CLineReaderUTF8) == 40, "a line reader is one 40-byte pool block");
static_assert(sizeof(CTextReaderLine::CLineReader32) == 40, "a line reader is one 40-byte pool block");

// The reader ---------------------------------------------------------------------

CTextReaderLine::~CTextReaderLine()
{
  delete mReader;
}

CError* CTextReaderLine::open(const CString& path, int32_t encoding, uint32_t bufferSize)
{
  // The line reader is rebuilt only when the encoding changes; unknown values get the 32-bit
  // reader but are still stored as given.
  if (encoding != mEncoding || !mReader) {
    mEncoding = encoding;
    delete mReader;
    switch (encoding) {
    case kUtf8:
      mReader = new CLineReaderUTF8();
      break;
    case kBytes8:
      mReader = new CLineReaderASCII();
      break;
    case kUnits16:
      mReader = new CLineReader16();
      break;
    default:
      mReader = new CLineReader32();
      break;
    }
  }
  if (bufferSize < kMinBufferBytes)
    bufferSize = kMinBufferBytes;
  // A larger buffer is resized; otherwise setSize sets the size, which refill takes as the room to
  // fill, so bufferSize bounds each read.
  if (mBuffer.size() < bufferSize)
    mBuffer.resize(int32_t(bufferSize));
  else
    mBuffer.setSize(bufferSize);
  if (CError* e = mFile.openRegular(path))
    return ZAN_ERROR_PASS(e, gEmptyString);
  // attach runs only after a successful open, so reading starts at the first byte of the new file.
  mReader->attach(&mFile, &mBuffer);
  return nullptr;
}

CError* CTextReaderLine::readLine(CString& line, uint32_t& terminator)
{
  if (!mReader)
    return ZAN_ERROR_NEW(gEmptyString, "@zanstr_CTextReaderLine_readLine_NotOpen Line reader used before open.");
  if (CError* e = mReader->readLine(line, terminator))
    return ZAN_ERROR_PASS(e, gEmptyString);
  return nullptr;
}

} // namespace zan
