/*
 * Converts a DefinitionNode tree to and from the precompiled bytes, with every number
 * little-endian. Encoder walks the tree once. It writes node records into mNodes and gives each
 * distinct string a 16-bit index the first time it meets it. It then puts in front of the records
 * a header (string count, block size) and a block of 32-bit offsets followed by the NUL-ended
 * texts in byte order. Decoder reads the whole string table into mStrings before any record, and
 * bounds every later read by an end position, so a record cannot read past its template body or
 * the data.
 */
#include "tools/definitions/DefinitionBinary.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zandef {

namespace {

class Encoder
{
public:
  // Index 0 is always the empty string, so the 32-bit zero that run writes as the top-level node's
  // type word names it.
  explicit Encoder(const std::string& file) : mFile(file) { index(std::string(), 0); }

  bool run(const DefinitionNode& top, std::vector<uint8_t>& out, std::string& error)
  {
    put32(mNodes, 0); // the top-level node's type string: the empty one
    if (!writeRecord(top)) {
      error = mError;
      return false;
    }
    // The block holds the offset table (4 bytes per string) and then every text with its NUL;
    // offsets count from the block's start, which is the first offset.
    size_t blockSize = 4 * mStrings.size();
    for (const std::string& s : mStrings)
      blockSize += s.size() + 1;
    // Checked before any size is narrowed to 32 bits, so the uint32_t offset arithmetic below
    // cannot wrap.
    if (blockSize > kMaxSigned32) {
      error = mFile + ":" + std::to_string(top.line) + ": error: the strings need more than 2 GB";
      return false;
    }
    // The indices follow first use, the texts lie in the block in byte order.
    std::vector<uint32_t> byText(mStrings.size());
    for (size_t i = 0; i < byText.size(); ++i)
      byText[i] = uint32_t(i);
    // std::string's < compares bytes as unsigned char, so the order is byte order whatever the
    // signedness of char.
    std::sort(byText.begin(), byText.end(), [this](uint32_t a, uint32_t b) { return mStrings[a] < mStrings[b]; });
    std::vector<uint32_t> offsets(mStrings.size());
    // Example: strings indexed as "", "b", "a" give count 3 and a block of 12 + 1 + 2 + 2 = 17
    // bytes; sorted, "" lies at 12, "a" at 13 and "b" at 15, so the table written in index order
    // reads 12, 15, 13.
    uint32_t offset = uint32_t(4 * mStrings.size());
    for (uint32_t i : byText) {
      offsets[i] = offset;
      offset += uint32_t(mStrings[i].size() + 1);
    }
    // out is touched only here, after every check has passed; a failure leaves the caller's vector
    // as it was.
    out.clear();
    put32(out, uint32_t(mStrings.size()));
    put32(out, uint32_t(blockSize));
    for (uint32_t o : offsets)
      put32(out, o);
    for (uint32_t i : byText)
      out.insert(out.end(), mStrings[i].c_str(), mStrings[i].c_str() + mStrings[i].size() + 1);
    out.insert(out.end(), mNodes.begin(), mNodes.end());
    return true;
  }

private:
  // Low byte first; bits of v above 16 are dropped, which never happens for string indices because
  // index caps the table at kMaxStrings (indices 0 to 65535).
  static void put16(std::vector<uint8_t>& out, uint32_t v)
  {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  static void put32(std::vector<uint8_t>& out, uint32_t v)
  {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  }

  bool fail(int line, const std::string& message)
  {
    mError = mFile + ":" + std::to_string(line) + ": error: " + message;
    return false;
  }

  // Indices in the order a reader meets the strings first.
  bool index(const std::string& s, int line)
  {
    // The index reaches the caller through mLast, which putString and the template's type word
    // read right after a successful call.
    auto found = mIndex.find(s);
    if (found != mIndex.end()) {
      mLast = found->second;
      return true;
    }
    // The texts are stored NUL-ended and the decoder stops at the first NUL, so an embedded one
    // could not come back.
    if (s.find('\0') != std::string::npos)
      return fail(line, "a text holds a NUL character");
    // Refused at the 65537th distinct string, so every index fits put16.
    if (mStrings.size() == kMaxStrings)
      return fail(line, "more than " + std::to_string(kMaxStrings) + " different strings in one document");
    mLast = uint32_t(mStrings.size());
    mIndex.emplace(s, mLast);
    mStrings.push_back(s);
    return true;
  }

  bool putString(const std::string& s, int line)
  {
    if (!index(s, line))
      return false;
    put16(mNodes, mLast);
    return true;
  }

  bool writeRecord(const DefinitionNode& node)
  {
    // Deferred record: flag 1, the type's 16-bit index, a 32-bit length, the type's index again as
    // 32 bits, then the node's plain record as its body.
    if (node.deferred) {
      mNodes.push_back(1);
      if (!putString(node.type, node.line))
        return false;
      // Written as 0 and patched below once the body's size is known; the length counts every byte
      // after the length field, type word included.
      const size_t lengthAt = mNodes.size();
      put32(mNodes, 0);
      put32(mNodes, mLast);
      // The copy with deferred cleared makes the recursive call take the plain branch, so the body
      // carries the node's attributes and children.
      DefinitionNode body = node;
      body.deferred = false;
      if (!writeRecord(body))
        return false;
      const size_t length = mNodes.size() - lengthAt - 4;
      if (length > kMaxSigned32)
        return fail(node.line, "a template body longer than 2 GB");
      for (int i = 0; i < 4; ++i)
        mNodes[lengthAt + size_t(i)] = uint8_t(length >> (8 * i));
      return true;
    }
    // Plain record: flag 0, a 16-bit attribute count with two string indices per attribute, a
    // 16-bit child count, and per child its tag and name indices before its own record; the
    // top-level node's tag and name are never written.
    mNodes.push_back(0);
    if (node.attributes.size() > kMaxAttributes)
      return fail(node.line, "more than " + std::to_string(kMaxAttributes) + " attributes on one node");
    put16(mNodes, uint32_t(node.attributes.size()));
    for (const auto& a : node.attributes)
      if (!putString(a.first, node.line) || !putString(a.second, node.line))
        return false;
    if (node.children.size() > kMaxChildren)
      return fail(node.line, "more than " + std::to_string(kMaxChildren) + " children under one node");
    put16(mNodes, uint32_t(node.children.size()));
    for (const DefinitionNode& child : node.children)
      if (!putString(child.tag, child.line) || !putString(child.name, child.line) || !writeRecord(child))
        return false;
    return true;
  }

  // A reference: the caller's file name must outlive the Encoder, as it does in encodeDefinition.
  const std::string& mFile;
  std::map<std::string, uint32_t> mIndex;
  std::vector<std::string> mStrings;
  std::vector<uint8_t> mNodes;
  uint32_t mLast = 0;
  std::string mError;
};

class Decoder
{
public:
  // The top-level record is depth 0 and each child or template body adds one level.
  static constexpr int kMaxDepth = 256;

  Decoder(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

  bool run(DefinitionNode& top, std::string& error)
  {
    size_t at = 0;
    uint32_t count = 0;
    uint32_t blockSize = 0;
    if (!get32(at, mSize, count) || !get32(at, mSize, blockSize))
      return fail(error, "shorter than its header");
    // Ordered so the subtraction cannot wrap: at is 8 here and mSize is at least 8 by then; count
    // * 4 in 64 bits keeps the offset table inside the block.
    if (count > kMaxStrings || blockSize > kMaxSigned32 || uint64_t(count) * 4 > blockSize ||
        blockSize > mSize - at)
      return fail(error, "string count or block size beyond the data");
    const size_t block = at;
    const size_t blockEnd = at + blockSize;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t offset = 0;
      // Since count * 4 <= blockSize was ensured above, each of these reads fits before blockEnd.
      get32(at, blockEnd, offset);
      if (offset >= blockSize)
        return fail(error, "string offset beyond the block");
      const uint8_t* s = mData + block + offset;
      // Searching only up to the block's end keeps a text from running into the node records.
      const void* nul = std::memchr(s, 0, blockSize - offset);
      if (!nul)
        return fail(error, "string without its NUL");
      mStrings.emplace_back(reinterpret_cast<const char*>(s), static_cast<const uint8_t*>(nul) - s);
    }
    at = blockEnd;
    uint32_t typeWord = 0;
    if (!get32(at, mSize, typeWord))
      return fail(error, "no top-level node");
    if (!readRecord(at, mSize, top, 0))
      return fail(error, mError);
    // Trailing bytes are refused, so the data must hold exactly one tree.
    if (at != mSize)
      return fail(error, "bytes after the top-level node");
    return true;
  }

private:
  bool fail(std::string& error, const std::string& what)
  {
    error = "damaged definition data: " + what;
    return false;
  }

  bool stop(const std::string& what)
  {
    mError = what;
    return false;
  }

  // The readers rely on at <= end, which every caller keeps, so end - at cannot wrap; on failure
  // at is not moved.
  bool get8(size_t& at, size_t end, uint32_t& v)
  {
    if (end - at < 1)
      return false;
    v = mData[at++];
    return true;
  }
  bool get16(size_t& at, size_t end, uint32_t& v)
  {
    if (end - at < 2)
      return false;
    v = uint32_t(mData[at]) | uint32_t(mData[at + 1]) << 8;
    at += 2;
    return true;
  }
  bool get32(size_t& at, size_t end, uint32_t& v)
  {
    uint32_t low = 0;
    uint32_t high = 0;
    if (end - at < 4 || !get16(at, end, low) || !get16(at, end, high))
      return false;
    v = low | high << 16;
    return true;
  }
  bool getString(size_t& at, size_t end, std::string& s)
  {
    uint32_t i = 0;
    if (!get16(at, end, i))
      return stop("record cut short");
    if (i >= mStrings.size())
      return stop("string index " + std::to_string(i) + " beyond the table");
    s = mStrings[i];
    return true;
  }

  bool readRecord(size_t& at, size_t end, DefinitionNode& node, int depth)
  {
    if (depth > kMaxDepth)
      return stop("nodes nested deeper than " + std::to_string(kMaxDepth));
    uint32_t flag = 0;
    if (!get8(at, end, flag))
      return stop("record cut short");
    if (flag != 0) {
      node.deferred = true;
      uint32_t length = 0;
      uint32_t typeWord = 0;
      if (!getString(at, end, node.type))
        return false;
      // length is checked against what remains before bodyEnd is formed; bodyEnd then bounds every
      // read inside the body.
      if (!get32(at, end, length) || length > kMaxSigned32 || length > end - at)
        return stop("template body length beyond the data");
      const size_t bodyEnd = at + length;
      if (!get32(at, bodyEnd, typeWord))
        return stop("template body cut short");
      // The 32-bit type word must name the same text as the 16-bit type index, as the encoder
      // writes them.
      if (typeWord >= mStrings.size() || mStrings[typeWord] != node.type)
        return stop("template body of another type than its node");
      DefinitionNode body;
      if (!readRecord(at, bodyEnd, body, depth + 1))
        return false;
      if (body.deferred)
        return stop("a template body that is itself deferred");
      if (at != bodyEnd)
        return stop("bytes after a template body");
      // The body's tag and name stay empty; the node keeps the ones its parent read for it.
      node.attributes = std::move(body.attributes);
      node.children = std::move(body.children);
      return true;
    }
    uint32_t count = 0;
    if (!get16(at, end, count))
      return stop("record cut short");
    for (uint32_t i = 0; i < count; ++i) {
      std::pair<std::string, std::string> a;
      if (!getString(at, end, a.first) || !getString(at, end, a.second))
        return false;
      node.attributes.push_back(std::move(a));
    }
    if (!get16(at, end, count))
      return stop("record cut short");
    for (uint32_t i = 0; i < count; ++i) {
      DefinitionNode child;
      if (!getString(at, end, child.tag) || !getString(at, end, child.name) || !readRecord(at, end, child, depth + 1))
        return false;
      node.children.push_back(std::move(child));
    }
    return true;
  }

  const uint8_t* mData;
  size_t mSize;
  std::vector<std::string> mStrings;
  std::string mError;
};

} // namespace

bool encodeDefinition(const DefinitionNode& top, const std::string& file, std::vector<uint8_t>& out, std::string& error)
{
  Encoder encoder(file);
  return encoder.run(top, out, error);
}

bool decodeDefinition(const uint8_t* data, size_t size, DefinitionNode& top, std::string& error)
{
  // Cleared first so nothing of an earlier tree stays among what this call reads.
  top = DefinitionNode();
  Decoder decoder(data, size);
  return decoder.run(top, error);
}

} // namespace zandef
