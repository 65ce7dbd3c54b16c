#pragma once
// Command lines of the framework's programs: required positional arguments
// in a fixed order, and options anywhere as -x, -xVALUE, -x VALUE, --name or
// --name=VALUE. check() parses every value by its declared kind; "-h" and
// "--help" print the help instead. Main thread of a program, one object per
// command line.
//
//   zan::CArguments args("v1.7.0 2025", "Renders a signal through a module.");
//   const auto* out = args.addOption("o", "output", zan::CArguments::kFile, "Output file.", "out.wav");
//   const auto* in = args.addPositional("module", zan::CArguments::kFile, "The module to load.");
//   args.setWords(argc, argv);
//   if (zan::CError* e = args.check()) { ... print unless the help was shown ... }
//   use args.wordOf(in), out->text(), …

#include "Sources/Core/Runtime/Array.h"
#include "Sources/Core/Runtime/Error.h"
#include "Sources/Core/Runtime/Map.h"
#include "Sources/Core/Runtime/String.h"
#include "Sources/Core/Runtime/StringArray.h"

#include <cstdint>

namespace zan {

class CArguments
{
public:
  // Value kinds; any other number is taken without a check.
  enum EKind : int32_t
  {
    kFile = 1,        // a file name, not empty; backslashes become "/"
    kFileOrEmpty = 2, // a file name that may be empty
    kFolder = 3,      // a folder name; gets a trailing "/"
    kIdent = 4,       // a C identifier
    kBool = 5,
    kInt = 6,
    kDouble = 7,
  };

  // The parsed value of kinds 5, 6 and 7.
  union CValue
  {
    uint8_t boolean;
    int32_t integer;
    double number;
    uint64_t raw;
  };
  static_assert(sizeof(CValue) == 8, "values are 8 bytes");

  class CPositional
  {
  public:
    int32_t position() const { return mPosition; }
    bool boolValue() const { return mValue.boolean != 0; }
    int32_t intValue() const { return mValue.integer; }
    double doubleValue() const { return mValue.number; }

    CPositional(int32_t index, const CString& name, int32_t kind, const CString& description)
        : mIndex(index), mName(name), mKind(kind), mDescription(description), mPosition(0), mWord(-1)
    {
      mValue.raw = 0;
    }

  private:
    friend class CArguments;

    int32_t mIndex;
    CString mName;
    int32_t mKind;
    CString mDescription;
    int32_t mPosition;
    int32_t mWord; // the word given, counted as argv's; -1 while none
    CValue mValue;
  };

  class COption
  {
  public:
    // The given text (normalised for file and folder kinds), else the default.
    const CString& text() const { return mText; }
    bool isGiven() const { return mPosition >= 0; }
    // Command-line position; -1 while not given.
    int32_t position() const { return mPosition; }
    bool boolValue() const { return mValue.boolean != 0; }
    int32_t intValue() const { return mValue.integer; }
    double doubleValue() const { return mValue.number; }

    COption(int32_t kind, const CString& description, const CString& text)
        : mShortKey(nullptr), mKind(kind), mDescription(description), mText(text), mNameUsed(nullptr),
          mPosition(-1), mWord(-1), mValueAfterName(false)
    {
      mValue.raw = 0;
    }

  private:
    friend class CArguments;

    const CString* mShortKey; // key of the one-character name's entry
    int32_t mKind;
    CString mDescription;
    CString mText;
    const CString* mNameUsed; // a name-map key
    int32_t mPosition;
    int32_t mWord; // the word holding the value, counted as argv's; -1 while not given
    bool mValueAfterName; // "--name=value", "-xvalue"
    CValue mValue;
  };

  // header: printed in parentheses after the program name; its part from the
  // 8th character on (the year of "v1.7.0 2025") goes into the copyright
  // line. Declares "-h", "--help".
  CArguments(const CString& header, const CString& description);
  CArguments(const CArguments&) = delete;
  CArguments& operator=(const CArguments&) = delete;
  ~CArguments() = default;

  // Declaring. The help lists the names before each description, so give
  // only what the argument is for. Records live as long as this object.
  // positional: the next required argument, shown as <name>.
  const CPositional* addPositional(const CString& name, int32_t kind, const CString& description);
  // shortName: one character or empty; longName may be empty. defaultText
  // must be a valid value of kind (it is parsed like a given one).
  const COption* addOption(const CString& shortName, const CString& longName, int32_t kind, const CString& description,
                           const CString& defaultText);
  // A long name that is not accepted after "--".
  void excludeLongForm(const CString& name);
  // The words after the program name; argv[0] names the program in the help.
  void setWords(int argc, const char* const* argv);
  void setWords(const CStringArray& words);

  // Null when the words fit the declaration and every value parsed. A report
  // without a message line (only its location line) means the help was
  // printed and the program should stop.
  [[nodiscard]] CError* check();

  // The text of a positional argument after check (normalised by its kind).
  const CString& wordOf(const CPositional* argument) const;
  const CStringArray& words() const { return mWords; }
  // After check, also one that failed in a value: the argument of a file or
  // folder kind whose value is in word `word` of the words set (counted as
  // argv's, 1 for argv[1]), as the user named it ("<output>", "--input",
  // "-i"); empty for any other word. afterName: the word holds the option's
  // name before the value ("--input=…", "-i…"). A caller reads that word's
  // own bytes, which the words set hold decoded.
  CString fileArgumentAt(int32_t word, bool* afterName = nullptr) const;

  // Checks text by kind, normalising file and folder names in place; name
  // and position go into the messages.
  [[nodiscard]] static CError* parseArgValue(CValue& out, CString& text, int32_t kind, const CString& name,
                                             int32_t position);

  // Help text to standard output as UTF-8, words wrapped before column 80.
  void printHelp(bool full) const;
  // The words of text (split at blanks); wrapped lines are indented when
  // indent is set; then a line break, and a second one with extra.
  static void printParagraph(const CString& text, bool indent, bool extra);
  // Prints one help word to standard output as UTF-8, wrapping before column
  // 80. column is the running column, negative after a word ending a
  // sentence (the next word then follows two blanks).
  static void printWord(const CString& word, int32_t& column, bool indent);

private:
  // Records a found option: refuses a second definition, shows the help.
  [[nodiscard]] CError* recordOption(CMap<CString, COption*>::Node* entry, int32_t& position, int32_t wordIndex);
  CString programName() const;

  CStringArray mWords;
  // Each word's place among the words set, counted as argv's, kept beside
  // mWords as check takes words out.
  CArray<int32_t> mWordPlaces;
  CString mDescription;
  CString mHeader;
  CStringSet mLongExclusions;
  COwnedArray<CPositional> mPositionals;
  COwnedArray<COption> mOptions;
  CMap<CString, COption*> mNames;
  CString mProgramPath;
};

} // namespace zan
