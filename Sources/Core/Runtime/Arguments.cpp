#include "Sources/Core/Runtime/Arguments.h"

#include "Sources/Core/Runtime/BuildInfo.h"
#include "Sources/Core/Runtime/ByteBuffer.h"
#include "Sources/Core/Runtime/System.h"

#include <cstdio>

namespace zan {

namespace {

const char kCopyrightPrefix[] = "Copyright (c)";

bool isAsciiLetterSigned(int32_t u)
{
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isDigitSigned(int32_t u)
{
  return u >= '0' && u <= '9';
}

bool isFileKind(int32_t kind)
{
  return kind == CArguments::kFile || kind == CArguments::kFileOrEmpty || kind == CArguments::kFolder;
}

bool endsWithSlash(const CString& text)
{
  return !text.isEmpty() && text.unitAt(text.length() - 1) == '/';
}

// The value shown after an option's names in the help.
const char* placeholderOf(int32_t kind)
{
  switch (kind) {
  case CArguments::kFile:
  case CArguments::kFileOrEmpty:
    return "<file>";
  case CArguments::kFolder:
    return "<folder>";
  case CArguments::kIdent:
    return "<name>";
  case CArguments::kInt:
    return "<integer>";
  case CArguments::kDouble:
    return "<number>";
  default:
    return "<value>";
  }
}

// The words of a text, without a line break.
void printWords(const CString& text, int32_t& column, bool indent)
{
  CStringArray words;
  text.split(words, ' ', true, true);
  for (int32_t i = 0; i < words.count(); ++i)
    CArguments::printWord(words[i], column, indent);
}

} // namespace

CArguments::CArguments(const CString& header, const CString& description)
    : mDescription(description), mHeader(header)
{
  addOption("h", "help", kBool, "Prints this help.", "false");
}

const CArguments::CPositional* CArguments::addPositional(const CString& name, int32_t kind,
                                                         const CString& description)
{
  return mPositionals.addNew(mPositionals.count(), name, kind, "<" + name + ">: " + description);
}

const CArguments::COption* CArguments::addOption(const CString& shortName, const CString& longName, int32_t kind,
                                                 const CString& description, const CString& defaultText)
{
  // The help prints descriptions only: the names go in front of each.
  const CString value = kind == kBool ? CString() : CString(placeholderOf(kind));
  CString names;
  if (!shortName.isEmpty())
    names = "-" + shortName + (value.isEmpty() ? CString() : " " + value);
  if (!longName.isEmpty()) {
    if (!names.isEmpty())
      names.append(", ");
    names.append("--" + longName + (value.isEmpty() ? CString() : "=" + value));
  }
  CString text = names + ": " + description;
  if (kind != kBool && !defaultText.isEmpty())
    text.append(" Default: " + defaultText + ".");

  COption* option = mOptions.addNew(kind, text, defaultText);
  if (!shortName.isEmpty()) {
    auto* entry = mNames.findOrAdd(shortName);
    entry->value = option;
    option->mShortKey = &entry->key;
    option->mNameUsed = &entry->key;
  }
  if (!longName.isEmpty()) {
    auto* entry = mNames.findOrAdd(longName);
    entry->value = option;
    option->mNameUsed = &entry->key;
  }
  return option;
}

void CArguments::excludeLongForm(const CString& name)
{
  mLongExclusions.add(name)->value = 1;
}

void CArguments::setWords(int argc, const char* const* argv)
{
  mWords.clear();
  mWordPlaces.clear();
  if (argc < 1 || !argv)
    return;
  mProgramPath.assignUtf8(argv[0] ? argv[0] : "");
  for (int i = 1; i < argc; ++i) {
    mWords.addNew()->assignUtf8(argv[i] ? argv[i] : "");
    mWordPlaces.add(i);
  }
}

void CArguments::setWords(const CStringArray& words)
{
  mWords = words;
  mWordPlaces.clear();
  for (int32_t i = 0; i < words.count(); ++i)
    mWordPlaces.add(i + 1);
}

CString CArguments::fileArgumentAt(int32_t word, bool* afterName) const
{
  if (afterName)
    *afterName = false;
  for (int32_t p = 0; p < mPositionals.count(); ++p)
    if (isFileKind(mPositionals[p].mKind) && mPositionals[p].mWord == word)
      return "<" + mPositionals[p].mName + ">";
  for (int32_t o = 0; o < mOptions.count(); ++o) {
    const COption& option = mOptions[o];
    if (!isFileKind(option.mKind) || option.mWord != word || !option.mNameUsed)
      continue;
    if (afterName)
      *afterName = option.mValueAfterName;
    return (option.mNameUsed == option.mShortKey ? "-" : "--") + *option.mNameUsed;
  }
  return CString();
}

const CString& CArguments::wordOf(const CPositional* argument) const
{
  return argument && argument->mIndex < mWords.count() ? mWords[argument->mIndex] : gEmptyString;
}

CString CArguments::programName() const
{
  const CString& path = mProgramPath.isEmpty() ? CSystem::appPath() : mProgramPath;
  const int32_t slash = path.findLast("/");
  return slash >= 0 ? path.substr(slash + 1) : path;
}

// Checking ------------------------------------------------------------------------

CError* CArguments::check()
{
  const int32_t positionals = mPositionals.count();
  if (positionals > 0 && mWords.isEmpty()) {
    printHelp(false);
    printParagraph("Please specify --help or -h to get the command line information.", false, false);
    return ZAN_ERROR_NEW(gEmptyString, gEmptyString);
  }
  int32_t position = 1;
  for (int32_t i = 0; i < mWords.count();) {
    CString& word = mWords[i];
    word = word.trim();
    if (word.isEmpty() || word.unitAt(0) != '-') {
      if (i >= positionals)
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CArguments_check_TooManyArguments Too many arguments specified in the command line "
                             "at position %1.",
                             CString::fromInt(position));
      mPositionals[i].mPosition = position++;
      ++i;
      continue;
    }
    if (word.length() == 1)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_check_InvalidArgument Invalid argument \"%1\" specified at command line "
                           "position %2.",
                           word, CString::fromInt(position));
    CMap<CString, COption*>::Node* entry = nullptr;
    if (word.unitAt(1) == '-') {
      CStringArray pieces;
      word.substr(2).split(pieces, '=', false, true);
      const CString name = pieces.isEmpty() ? CString() : pieces[0].trim();
      entry = mNames.find(name);
      // A one-character name only in its short form.
      if (!entry || entry->value->mShortKey == &entry->key || mLongExclusions.contains(name))
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CArguments_check_InvalidArgumentName Invalid argument name in \"%1\" specified at "
                             "command line position %2.",
                             word, CString::fromInt(position));
      COption* option = entry->value;
      option->mWord = mWordPlaces[i];
      option->mValueAfterName = true;
      if (pieces.count() == 2)
        option->mText = pieces[1].trim();
      else if (pieces.count() <= 1 && option->mKind == kBool)
        option->mText = "true";
      else
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CArguments_check_NoArgumentValue No argument value specified in \"%1\" at command "
                             "line position %2.",
                             word, CString::fromInt(position));
    } else {
      entry = mNames.find(word.substr(1, 1));
      if (!entry)
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CArguments_check_InvalidArgumentName Invalid argument name in \"%1\" specified at "
                             "command line position %2.",
                             word, CString::fromInt(position));
      COption* option = entry->value;
      option->mWord = mWordPlaces[i];
      option->mValueAfterName = true;
      const CString rest = word.substr(2).trim();
      if (option->mKind == kBool) {
        if (!rest.isEmpty())
          return ZAN_ERROR_NEW(gEmptyString,
                               "@zanstr_CArguments_check_UnexpectedArgValue Unexpected argument value specified in "
                               "\"%1\" at command line position %2.",
                               word, CString::fromInt(position));
        option->mText = "true";
      } else if (!rest.isEmpty()) {
        option->mText = rest;
      } else {
        // "-x VALUE": the next word is the value, whatever it starts with.
        if (i + 1 >= mWords.count())
          return ZAN_ERROR_NEW(gEmptyString,
                               "@zanstr_CArguments_check_NoArgumentValue No argument value specified in \"%1\" at "
                               "command line position %2.",
                               word, CString::fromInt(position));
        option->mText = mWords[i + 1].trim();
        option->mWord = mWordPlaces[i + 1];
        option->mValueAfterName = false;
        mWords.removeAt(i + 1);
        mWordPlaces.removeAt(i + 1);
      }
    }
    if (CError* e = recordOption(entry, position, i))
      return e;
  }
  if (mWords.count() < positionals)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CArguments_check_NotEnoughArguments Not enough required arguments specified in the "
                         "command line.");
  // Every word placed before any value is parsed, so a caller can still
  // tell which words named files when one fails.
  for (int32_t p = 0; p < positionals; ++p)
    mPositionals[p].mWord = mWordPlaces[mPositionals[p].mIndex];
  for (int32_t p = 0; p < positionals; ++p) {
    CPositional& argument = mPositionals[p];
    argument.mValue.raw = 0;
    if (CError* e = parseArgValue(argument.mValue, mWords[argument.mIndex], argument.mKind, argument.mName,
                                  argument.mPosition))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  for (int32_t o = 0; o < mOptions.count(); ++o) {
    COption& option = mOptions[o];
    option.mValue.raw = 0;
    if (CError* e = parseArgValue(option.mValue, option.mText, option.mKind,
                                  option.mNameUsed ? *option.mNameUsed : gEmptyString, option.mPosition))
      return ZAN_ERROR_PASS(e, gEmptyString);
  }
  return nullptr;
}

CError* CArguments::recordOption(CMap<CString, COption*>::Node* entry, int32_t& position, int32_t wordIndex)
{
  COption* option = entry->value;
  if (option->mPosition >= 0)
    return ZAN_ERROR_NEW(gEmptyString,
                         "@zanstr_CArguments_check_RedefinedArgValue Redefining argument \"%1\"'s value at command line "
                         "position %2 is not allowed.",
                         *option->mNameUsed, CString::fromInt(position));
  if (entry->key == "h" || entry->key == "help") {
    printHelp(true);
    return ZAN_ERROR_NEW(gEmptyString, gEmptyString);
  }
  option->mNameUsed = &entry->key;
  option->mPosition = position++;
  mWords.removeAt(wordIndex);
  mWordPlaces.removeAt(wordIndex);
  return nullptr;
}

CError* CArguments::parseArgValue(CValue& out, CString& text, int32_t kind, const CString& name, int32_t position)
{
  const CString at = CString::fromInt(position);
  switch (kind) {
  case kFile:
  case kFileOrEmpty:
  case kFolder:
    for (int32_t i = 0; i < text.length(); ++i) {
      const int32_t u = text.unitAt(i);
      if (u >= 0 && u <= 30)
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CArguments_parseArgValue_InvalidFileChar Argument \"%1\" specified at the command "
                             "line position %2 contains unallowed characters.",
                             name, at);
    }
    text = text.replaceAll("\\", "/");
    if (kind == kFile && text.isEmpty())
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_EmptyFileName File name argument \"%1\" specified at the "
                           "command line position %2 cannot be empty.",
                           name, at);
    if (kind != kFolder && endsWithSlash(text))
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_SlashFileName File name argument \"%1\" specified at the "
                           "command line position %2 cannot end with a slash.",
                           name, at);
    if (kind == kFolder && !text.isEmpty() && !endsWithSlash(text))
      text.appendChar('/');
    return nullptr;
  case kIdent:
    if (text.isEmpty())
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_EmptyCIdent Argument \"%1\" specified at the command line "
                           "position %2 contains an empty C identifier.",
                           name, at);
    if (!isAsciiLetterSigned(text.unitAt(0)) && text.unitAt(0) != '_')
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_CIdentNonAlpha C identifier \"%1\" specified in the \"%2\" "
                           "argument at the command line position %3 cannot begin with a non-alpha character.",
                           text, name, at);
    for (int32_t i = 1; i < text.length(); ++i) {
      const int32_t u = text.unitAt(i);
      if (!isAsciiLetterSigned(u) && !isDigitSigned(u) && u != '_')
        return ZAN_ERROR_NEW(gEmptyString,
                             "@zanstr_CArguments_parseArgValue_InvalidCIdentChar C identifier \"%1\" specified in the "
                             "\"%2\" argument at the command line position %3 contains unallowed character(s).",
                             text, name, at);
    }
    return nullptr;
  case kBool: {
    bool ok = false;
    out.boolean = text.toLower().toBool(false, &ok) ? 1 : 0;
    if (!ok)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_InvalidBool Invalid argument \"%1\"'s boolean value \"%2\" "
                           "specified at the command line position %3.",
                           name, text, at);
    return nullptr;
  }
  case kInt: {
    bool ok = false;
    out.integer = text.toInt(0, &ok);
    if (!ok)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_InvalidInt Invalid argument \"%1\"'s integer value \"%2\" "
                           "specified at the command line position %3.",
                           name, text, at);
    return nullptr;
  }
  case kDouble: {
    bool ok = false;
    const double value = parseDouble(text, &ok);
    out.number = ok ? value : 0.0;
    if (!ok)
      return ZAN_ERROR_NEW(gEmptyString,
                           "@zanstr_CArguments_parseArgValue_InvalidDouble Invalid argument \"%1\"'s floating point "
                           "value \"%2\" specified at the command line position %3.",
                           name, text, at);
    return nullptr;
  }
  default:
    return nullptr;
  }
}

// Help --------------------------------------------------------------------------------

void CArguments::printHelp(bool full) const
{
  const CString program = programName();
  int32_t column = 0;
  CString title = program + " (" + mHeader + ") " + kCopyrightPrefix;
  if (mHeader.length() > 7)
    title.append(" " + mHeader.substr(7));
  title.append(" " + gAuthorName);
  printWords(title, column, false);
  std::printf("\n\n");

  column = 0;
  printWord("Usage:", column, true);
  printWord(program, column, true);
  for (int32_t p = 0; p < mPositionals.count(); ++p)
    printWord("<" + mPositionals[p].mName + ">", column, true);
  if (mOptions.count() >= 2)
    printWord("[options]", column, true);
  std::printf("\n\n");

  printParagraph(mDescription, false, true);
  if (!full)
    return;
  if (mPositionals.count() > 0) {
    printParagraph(mPositionals.count() == 1
                       ? "* Required argument:"
                       : "* Required arguments (should be defined in a strict left-to-right order):",
                   false, false);
    for (int32_t p = 0; p < mPositionals.count(); ++p)
      printParagraph(mPositionals[p].mDescription, true, false);
    std::printf("\n");
  }
  printParagraph("* Optional arguments (can be defined anywhere in the command line):", false, false);
  for (int32_t o = 0; o < mOptions.count(); ++o)
    printParagraph(mOptions[o].mDescription, true, false);
}

void CArguments::printParagraph(const CString& text, bool indent, bool extra)
{
  int32_t column = 0;
  printWords(text, column, indent);
  std::printf(extra ? "\n\n" : "\n");
}

void CArguments::printWord(const CString& word, int32_t& column, bool indent)
{
  if (word.isEmpty())
    return;
  int32_t separator = 0;
  if (column < 0) {
    separator = 2;
    column = -column;
  } else if (column > 0) {
    separator = 1;
  }
  const int32_t length = word.length();
  const CByteBuffer utf8 = word.toUTF8();
  if (separator + column + length >= 80) {
    std::printf(indent ? "\n  %s" : "\n%s", utf8.chars());
    column = (indent ? length + 2 : length) % 80;
  } else {
    static const char* const kBlanks[] = {"", " ", "  "};
    std::printf("%s%s", kBlanks[separator], utf8.chars());
    column += separator + length;
  }
  if (word.unitAt(length - 1) == '.')
    column = -column;
}

} // namespace zan
